#include <QTest>

#include "app/diagnosticsparameters.h"
#include "settings/settings.h"

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Nomly::Settings)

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
};

} // namespace Nomly

QTEST_GUILESS_MAIN(Nomly::DiagnosticsParametersTest)
#include "diagnosticsparameterstest.moc"
