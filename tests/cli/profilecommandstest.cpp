// Settings, templates and watched folders through the real `nomly` binary,
// each test in a fresh profile.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "cliprocess.h"

using namespace Qt::StringLiterals;
using namespace Nomly::Test;

class ProfileCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void demoTemplatesSeededOnce();
    void templateCreateAndUse();
    void configSet_data();
    void configSet();
    void storedSettingsDriveNames();
    void folders_data();
    void folders();
    void keysNeverShow();
    void keyFileToldOnce_data();
    void keyFileToldOnce();
    void diagnoseHoldsNothingOfTheUser();

private:
    CliRun nomly(const QStringList &arguments, const QByteArray &input = {}) const
    {
        return runCli(QStringLiteral(NOMLY_BINARY), arguments, m_dir->path(), m_dir->filePath(u"files"_s), input);
    }

    QStringList templateNames() const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void ProfileCommandsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_dir->path()).mkpath(u"files"_s));
    QFile file(m_dir->filePath(u"files/x.txt"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

QStringList ProfileCommandsTest::templateNames() const
{
    QStringList names;
    for (const QJsonValue &preset :
         QJsonDocument::fromJson(nomly({ u"templates"_s, u"list"_s, u"--json"_s }).out.toUtf8()).array())
        names.append(preset[u"name"].toString());
    return names;
}

void ProfileCommandsTest::demoTemplatesSeededOnce()
{
    QCOMPARE(templateNames().size(), 11);
    QCOMPARE(nomly({ u"templates"_s, u"delete"_s, u"screenshots"_s }).exitCode, 0);
    // Any later command must not bring it back; only restore does.
    QCOMPARE(nomly({ u"preview"_s, u"x.txt"_s }).exitCode, 0);
    QVERIFY(!templateNames().contains(u"Screenshots"_s));
    QCOMPARE(templateNames().size(), 10);
    QVERIFY(nomly({ u"templates"_s, u"restore"_s }).out.contains(u"Restored Screenshots"_s));
    QCOMPARE(templateNames().size(), 11);
    QCOMPARE(nomly({ u"templates"_s, u"delete"_s, u"No Such"_s }).exitCode, 2);
}

void ProfileCommandsTest::templateCreateAndUse()
{
    const CliRun created = nomly({ u"templates"_s,
                                   u"create"_s,
                                   u"Invoices"_s,
                                   u"--pattern"_s,
                                   u"{vendor}_{title}"_s,
                                   u"--style"_s,
                                   u"snake"_s,
                                   u"--color"_s,
                                   u"green"_s });
    QCOMPARE(created.exitCode, 0);
    QCOMPARE(nomly({ u"templates"_s, u"create"_s, u"invoices"_s }).exitCode, 2);
    QCOMPARE(nomly({ u"templates"_s, u"create"_s, u"Other"_s, u"--color"_s, u"pink"_s }).exitCode, 2);

    const QJsonObject shown
        = QJsonDocument::fromJson(nomly({ u"templates"_s, u"show"_s, u"INVOICES"_s }).out.toUtf8()).object();
    QCOMPARE(shown[u"color"].toString(), u"green"_s);
    QCOMPARE(shown[u"settings"][u"namingPattern"].toString(), u"{vendor}_{title}"_s);

    const CliRun named = nomly({ u"preview"_s,
                                 u"--template"_s,
                                 u"Invoices"_s,
                                 u"--vendor"_s,
                                 u"Acme Tools"_s,
                                 u"--title"_s,
                                 u"office chairs"_s,
                                 u"x.txt"_s });
    QCOMPARE(named.out.trimmed(), u"acme_tools_office_chairs.txt"_s);
    // Options given with --template change it for this call only.
    const CliRun changed = nomly({ u"preview"_s,
                                   u"--template"_s,
                                   u"Invoices"_s,
                                   u"--style"_s,
                                   u"kebab"_s,
                                   u"--vendor"_s,
                                   u"Acme"_s,
                                   u"--title"_s,
                                   u"chairs"_s,
                                   u"x.txt"_s });
    QCOMPARE(changed.out.trimmed(), u"acme_chairs.txt"_s);
    QCOMPARE(nomly({ u"preview"_s, u"--template"_s, u"Nope"_s, u"x.txt"_s }).exitCode, 2);
}

// A refused value exits 2 and leaves the stored value alone. `stored` is
// what `config get` prints afterwards; null when there is nothing to get.
// Values are held to the settings window's rules and taken in the forms the
// other commands take.
void ProfileCommandsTest::configSet_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stored");

    const QString unset = u"(not set)"_s;
    const QString defaultHotkey = u"{\"keyCode\":15,\"modifiers\":768}"_s;
    QTest::newRow("case-style") << u"namingCaseStyle"_s << u"kebab"_s << 0 << u"kebab"_s;
    QTest::newRow("unknown-case-style") << u"namingCaseStyle"_s << u"nonsense"_s << 2 << u"title"_s;
    QTest::newRow("bool-spelled-out") << u"addFinderTags"_s << u"yes"_s << 2 << u"false"_s;
    QTest::newRow("list-as-json") << u"monitorFileExtensions"_s << u"[\"pdf\"]"_s << 0 << u"[\"pdf\"]"_s;
    QTest::newRow("processing-mode-would-fall-back") << u"aiProcessingMode"_s << u"sometimes"_s << 2 << u"cloud"_s;
    QTest::newRow("unknown-key") << u"colour"_s << u"red"_s << 2 << QString();

    QTest::newRow("separator-by-name") << u"namingBlockSeparator"_s << u"underscore"_s << 0 << u"_"_s;
    QTest::newRow("separator-as-character") << u"namingWordSeparator"_s << u"-"_s << 0 << u"-"_s;
    QTest::newRow("separator-none-is-no-separator") << u"namingWordSeparator"_s << u"none"_s << 0 << u""_s;
    QTest::newRow("unknown-separator") << u"namingWordSeparator"_s << u"tilde"_s << 2 << u" "_s;

    QTest::newRow("prompt-normalised") << u"renamePromptOverride"_s << u"  Name it\r\nby date \n"_s << 0
                                       << u"Name it\nby date"_s;
    QTest::newRow("prompt-at-the-limit") << u"renamePromptOverride"_s << QString(1000, u'x') << 0
                                         << QString(1000, u'x');
    QTest::newRow("prompt-over-the-limit") << u"renamePromptOverride"_s << QString(1001, u'x') << 2 << unset;
    QTest::newRow("prompt-with-control-character") << u"tagPromptOverride"_s << u"Tags\u0007please"_s << 2 << unset;
    QTest::newRow("blank-prompt-is-the-built-in-one") << u"tagPromptOverride"_s << u" \n "_s << 0 << unset;

    QTest::newRow("extensions-normalised")
        << u"monitorFileExtensions"_s << u".PDF, jpg ,pdf"_s << 0 << u"[\"pdf\",\"jpg\"]"_s;
    QTest::newRow("extensions-as-json-normalised")
        << u"monitorFileExtensions"_s << u"[\" .Png\", \"png\"]"_s << 0 << u"[\"png\"]"_s;
    QTest::newRow("extension-monitor-does-not-take")
        << u"monitorFileExtensions"_s << u"[\"pdf\", \"exe\"]"_s << 2 << unset;

    QTest::newRow("hotkey-as-the-desktop-writes-it")
        << u"hotkeyShortcut"_s << u"Ctrl+Alt+K"_s << 0 << u"{\"keyCode\":40,\"modifiers\":2304}"_s;
    QTest::newRow("hotkey-as-json") << u"hotkeyShortcut"_s << u"{\"keyCode\":122,\"modifiers\":256}"_s << 0
                                    << u"{\"keyCode\":122,\"modifiers\":256}"_s;
    QTest::newRow("hotkey-without-modifier") << u"hotkeyShortcut"_s << u"F5"_s << 2 << defaultHotkey;
    QTest::newRow("hotkey-json-without-modifier")
        << u"hotkeyShortcut"_s << u"{\"keyCode\":15,\"modifiers\":0}"_s << 2 << defaultHotkey;
    QTest::newRow("hotkey-unknown-key") << u"hotkeyShortcut"_s << u"Ctrl+VolumeUp"_s << 2 << defaultHotkey;
}

void ProfileCommandsTest::configSet()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, exitCode);
    QFETCH(QString, stored);

    const CliRun set = nomly({ u"config"_s, u"set"_s, key, value });
    QCOMPARE(set.exitCode, exitCode);
    if (exitCode != 0)
        QVERIFY(!set.err.isEmpty());
    if (!stored.isNull())
        QCOMPARE(nomly({ u"config"_s, u"get"_s, key }).out, stored + u'\n');
}

void ProfileCommandsTest::storedSettingsDriveNames()
{
    QCOMPARE(nomly({ u"config"_s, u"set"_s, u"namingCaseStyle"_s, u"kebab"_s }).exitCode, 0);
    QCOMPARE(nomly({ u"preview"_s, u"--title"_s, u"Quarterly budget"_s, u"x.txt"_s }).out.trimmed(),
             u"quarterly-budget.txt"_s);
    const QJsonObject shown
        = QJsonDocument::fromJson(nomly({ u"config"_s, u"show"_s, u"--json"_s }).out.toUtf8()).object();
    QCOMPARE(shown[u"namingCaseStyle"].toString(), u"kebab"_s);
}

void ProfileCommandsTest::folders_data()
{
    QTest::addColumn<QString>("folder"); // under the profile root, which is HOME
    QTest::addColumn<int>("exitCode");

    QTest::newRow("ordinary-folder") << u"Documents/Scans"_s << 0;
    QTest::newRow("home-itself") << u""_s << 2;
    QTest::newRow("root") << u"/"_s << 2;
}

void ProfileCommandsTest::folders()
{
    QFETCH(QString, folder);
    QFETCH(int, exitCode);

    const QString path = folder.startsWith(u'/') ? folder : m_dir->filePath(folder);
    if (!folder.startsWith(u'/') && !folder.endsWith(u".txt"))
        QVERIFY(QDir().mkpath(path));

    const CliRun added = nomly({ u"folders"_s, u"add"_s, path, u"--template"_s, u"Clinic Records"_s });
    QCOMPARE(added.exitCode, exitCode);
    const QString listed = nomly({ u"folders"_s, u"list"_s }).out;
    if (exitCode != 0) {
        QVERIFY(listed.startsWith(u"No watched folders"_s));
        if (folder != u"files/x.txt")
            QVERIFY(added.err.contains(u"Folder Not Allowed"_s));
        return;
    }
    QVERIFY(listed.contains(u"Clinic Records"_s));
    QCOMPARE(nomly({ u"folders"_s, u"remove"_s, path }).exitCode, 0);
    QVERIFY(nomly({ u"folders"_s, u"list"_s }).out.startsWith(u"No watched folders"_s));
}

// Wherever the key is kept, it never shows: not in the listing, the settings,
// the database or any output. Without a Secret Service here it is the file
// only its owner can read.
void ProfileCommandsTest::keysNeverShow()
{
    const QByteArray key = "sk-test-123-never-shown";
    const CliRun set = nomly({ u"keys"_s, u"set"_s, u"OpenAI"_s }, key + '\n');
    QCOMPARE(set.exitCode, 0);
    QCOMPARE(nomly({ u"keys"_s, u"set"_s, u"openai"_s }, "").exitCode, 2);
    QCOMPARE(nomly({ u"keys"_s, u"set"_s, u"acme"_s }, key).exitCode, 2);

    const CliRun listed = nomly({ u"keys"_s, u"list"_s });
    QVERIFY(listed.out.contains(u"openai            set"_s));
    QVERIFY(listed.out.contains(u"gemini            not set"_s));
    const CliRun shown = nomly({ u"config"_s, u"show"_s, u"--json"_s });
    QVERIFY(shown.out.contains(u"\"hasOpenaiApiKey\": true"_s));
    for (const CliRun &run : { set, listed, shown })
        QVERIFY(!QString(run.out + run.err).contains(QString::fromLatin1(key)));
    QFile database(m_dir->filePath(u"data/Nomly/nomly.db"_s));
    QVERIFY(database.open(QIODevice::ReadOnly));
    QVERIFY(!database.readAll().contains(key));

    QCOMPARE(nomly({ u"keys"_s, u"remove"_s, u"openai"_s }).exitCode, 0);
    QVERIFY(nomly({ u"keys"_s, u"list"_s }).out.contains(u"openai            not set"_s));
}

// Without a Secret Service (as here) keys are kept in a file: the first
// command that reaches the keys of a profile says so, later ones keep quiet,
// and `nomly keys` always says it, once.
void ProfileCommandsTest::keyFileToldOnce_data()
{
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<int>("toldFirst");
    QTest::addColumn<int>("toldSecond");

    const QStringList analyze { u"analyze"_s, u"--mode"_s, u"local"_s, u"gone.txt"_s };
    const QStringList rename { u"rename"_s, u"--mode"_s, u"local"_s, u"gone.txt"_s };
    const QStringList keys { u"keys"_s, u"list"_s };
    QTest::newRow("analyze-tells-once") << analyze << analyze << 1 << 0;
    QTest::newRow("rename-after-analyze-keeps-quiet") << analyze << rename << 1 << 0;
    QTest::newRow("keys-tells-every-time") << keys << keys << 1 << 1;
    QTest::newRow("keys-after-analyze-still-tells") << analyze << keys << 1 << 1;
    QTest::newRow("analyze-after-keys-keeps-quiet") << keys << analyze << 1 << 0;
    QTest::newRow("preview-has-no-keys-to-tell-of") << QStringList { u"preview"_s, u"x.txt"_s } << analyze << 0 << 1;
}

void ProfileCommandsTest::keyFileToldOnce()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(int, toldFirst);
    QFETCH(int, toldSecond);

    QCOMPARE(nomly({ u"consent"_s, u"--agree"_s }).exitCode, 0);
    const auto told = [](const CliRun &run) {
        return int(QString(run.out + run.err).count(u"Secret Service"_s, Qt::CaseInsensitive));
    };
    const CliRun firstRun = nomly(first);
    QCOMPARE(told(firstRun), toldFirst);
    QCOMPARE(told(nomly(second)), toldSecond);
}

QTEST_GUILESS_MAIN(ProfileCommandsTest)
#include "profilecommandstest.moc"

// A report is pasted into public bug trackers: after a session that renamed
// files, set a key, watched a folder and failed, it names none of them.
void ProfileCommandsTest::diagnoseHoldsNothingOfTheUser()
{
    const QByteArray key = "sk-proj-diagnose-7f3a";
    QCOMPARE(nomly({ u"keys"_s, u"set"_s, u"openai"_s }, key + '\n').exitCode, 0);
    QCOMPARE(nomly({ u"config"_s, u"set"_s, u"openaiCompatibleBaseUrl"_s, u"http://ada:hunter2@127.0.0.1:1234/v1"_s })
                 .exitCode,
             0);
    QCOMPARE(nomly({ u"folders"_s, u"add"_s, m_dir->filePath(u"files"_s) }).exitCode, 0);
    QCOMPARE(nomly({ u"config"_s, u"set"_s, u"namingPattern"_s, u"{date} Harbour {title}"_s }).exitCode, 0);
    QCOMPARE(nomly({ u"apply"_s, u"--title"_s, u"Lease"_s, u"x.txt"_s }).exitCode, 0);
    // A rename that fails: a link whose file has gone.
    QVERIFY(QFile::link(m_dir->filePath(u"gone/Passport Ada.pdf"_s), m_dir->filePath(u"files/Locked Scan.pdf"_s)));
    const CliRun refused = nomly({ u"apply"_s, u"--title"_s, u"Passport Ada"_s, u"Locked Scan.pdf"_s });
    QCOMPARE(refused.exitCode, 1);

    const CliRun report = nomly({ u"diagnose"_s, u"--json"_s });
    QCOMPARE(report.exitCode, 0);
    const QJsonObject json = QJsonDocument::fromJson(report.out.toUtf8()).object();
    QCOMPARE(json[u"settings"][u"watchedFolderCount"].toInt(), 1);
    QCOMPARE(json[u"settings"][u"openaiCompatibleBaseUrl"].toString(), u"http://127.0.0.1:1234/v1"_s);
    QCOMPARE(json[u"settings"][u"namingPattern"].toString(), u"{date} … {title}"_s);
    const QJsonArray failures = json[u"failures"].toArray();
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures[0][u"area"].toString(), u"cli_apply"_s);
    QCOMPARE(failures[0][u"reason"].toString(), u"not_a_regular_file"_s);
    for (const QString &secret : { QString::fromLatin1(key),
                                   u"hunter2"_s,
                                   u"Harbour"_s,
                                   u"Passport"_s,
                                   u"passport"_s,
                                   u"Locked"_s,
                                   u"x.txt"_s,
                                   m_dir->path() })
        QVERIFY2(!report.out.contains(secret), qPrintable(secret));
    QVERIFY(json[u"libraries"].toArray().size() >= 10);
}
