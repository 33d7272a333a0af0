#include <QTest>

#include "app/diagnosticsparameters.h"
#include "settings/settings.h"

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Nomly::Settings)
Q_DECLARE_METATYPE(Nomly::DiagnosticsParameters)

namespace Nomly {

class DiagnosticsParametersTest final : public QObject
{
    Q_OBJECT

private slots:

    void everyValueIsAWord_data()
    {
        QTest::addColumn<Settings>("settings");
        QTest::addColumn<QString>("effective");

        QTest::newRow("hosted") << Settings() << u"gemini"_s;
        Settings own;
        own.aiProvider = AIProvider::OpenAICompatible;
        own.openaiCompatibleBaseUrl = u"http://ada:secret@192.168.1.5:1234/v1"_s;
        own.byokOpenaiCompatibleModel = u"Qwen2.5-VL-7B-Instruct"_s;
        QTest::newRow("own server") << own << u"openai_compatible"_s;
        Settings key;
        key.aiProvider = AIProvider::Claude;
        key.byokEnabled = true;
        key.hasClaudeApiKey = true;
        QTest::newRow("own key") << key << u"claude"_s;
        Settings keyOff = key;
        keyOff.byokEnabled = false;
        QTest::newRow("key saved, own keys off") << keyOff << u"gemini"_s;
        Settings local;
        local.aiProcessingMode = AIProcessingMode::Local;
        local.localAIModel = u"llama3.2-vision:11b"_s;
        QTest::newRow("local") << local << u"ollama"_s;
        Settings off;
        off.aiProcessingMode = AIProcessingMode::Off;
        QTest::newRow("off") << off << u"off"_s;
    }

    // Nothing the common parameters or the context carry is ever withheld:
    // a model name, an address or a camel-cased word would be.
    void everyValueIsAWord()
    {
        QFETCH(Settings, settings);
        QFETCH(QString, effective);
        const DiagnosticsParameters common = diagnosticsCommonParameters(settings, true, false);
        QCOMPARE(common.value(u"effective_ai_provider"_s), effective);
        QCOMPARE(common.value(u"consent_granted"_s), u"false"_s);
        DiagnosticsParameters all = common;
        all.insert(diagnosticsContext(settings));
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            QVERIFY2(DiagnosticsVocabulary::isValue(it.value()), qPrintable(it.key() + u" = "_s + it.value()));
    }

    void fileTypeBreakdown_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<DiagnosticsParameters>("expected");
        // Counts in group order: image, design, document, video, audio.
        const auto breakdown = [](QList<int> counts, const QString &groups, const QString &primary) {
            DiagnosticsParameters parameters;
            const QStringList names { u"image"_s, u"design"_s, u"document"_s, u"video"_s, u"audio"_s };
            for (qsizetype i = 0; i < names.size(); ++i)
                parameters.insert(names[i] + u"_count"_s, QString::number(counts[i]));
            if (!groups.isEmpty()) {
                parameters.insert(u"file_type_groups"_s, groups);
                parameters.insert(u"primary_file_type_group"_s, primary);
            }
            return parameters;
        };
        QTest::newRow("mixed, pictures most")
            << QStringList { u"scan.JPG"_s, u"lease.pdf"_s, u"notes.docx"_s, u"call.mp3"_s, u"data.xyz"_s }
            << breakdown({ 2, 0, 1, 0, 1 }, u"image,document,audio"_s, u"image"_s);
        QTest::newRow("tie goes to the earlier group")
            << QStringList { u"a.mp4"_s, u"b.psd"_s } << breakdown({ 0, 1, 0, 1, 0 }, u"design,video"_s, u"design"_s);
        QTest::newRow("nothing grouped") << QStringList { u"README"_s, u"x.xyz"_s }
                                         << breakdown({ 0, 0, 0, 0, 0 }, QString(), QString());
    }

    void fileTypeBreakdown()
    {
        QFETCH(QStringList, names);
        QFETCH(DiagnosticsParameters, expected);
        QCOMPARE(Nomly::fileTypeBreakdown(names), expected);
    }
};

} // namespace Nomly

QTEST_GUILESS_MAIN(Nomly::DiagnosticsParametersTest)
#include "diagnosticsparameterstest.moc"
