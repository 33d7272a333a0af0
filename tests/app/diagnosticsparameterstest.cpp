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
        QTest::newRow("mixed, pictures most")
            << QStringList { u"scan.JPG"_s, u"lease.pdf"_s, u"notes.docx"_s, u"call.mp3"_s, u"data.xyz"_s }
            << DiagnosticsParameters { { u"file_type_groups"_s, u"image,document,audio"_s },
                                       { u"primary_file_type_group"_s, u"image"_s },
                                       { u"image_count"_s, u"2"_s },
                                       { u"design_count"_s, u"0"_s },
                                       { u"document_count"_s, u"1"_s },
                                       { u"video_count"_s, u"0"_s },
                                       { u"audio_count"_s, u"1"_s } };
        QTest::newRow("tie goes to the earlier group")
            << QStringList { u"a.mp4"_s, u"b.psd"_s }
            << DiagnosticsParameters { { u"file_type_groups"_s, u"design,video"_s },
                                       { u"primary_file_type_group"_s, u"design"_s },
                                       { u"image_count"_s, u"0"_s },
                                       { u"design_count"_s, u"1"_s },
                                       { u"document_count"_s, u"0"_s },
                                       { u"video_count"_s, u"1"_s },
                                       { u"audio_count"_s, u"0"_s } };
        QTest::newRow("nothing grouped") << QStringList { u"README"_s, u"x.xyz"_s }
                                         << DiagnosticsParameters { { u"image_count"_s, u"0"_s },
                                                                    { u"design_count"_s, u"0"_s },
                                                                    { u"document_count"_s, u"0"_s },
                                                                    { u"video_count"_s, u"0"_s },
                                                                    { u"audio_count"_s, u"0"_s } };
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
