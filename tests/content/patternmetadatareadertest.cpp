// A file's own facts as names use them: the forms of the camera fields, what
// manifests, mail and drawings give away, and real files read end to end —
// a JPEG with EXIF written by exiv2, HEIC and AVIF pictures, a PDF, a git
// checkout.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "content/exiffacts.h"
#include "content/mediafacts.h"
#include "content/patternmetadatareader.h"
#include "filesystemfixtures.h"
#include "naming/builtinextensions.h"
#include "naming/detectedfields.h"
#include "naming/textfacts.h"
#include "platform/extendedattributes.h"
#include "samplepdfs.h"
#include "samplepictures.h"
#include "samplezips.h"

using namespace Qt::StringLiterals;
using namespace Nomly;
using namespace Nomly::Test;

using Fields = QHash<QString, QString>;
using ZipEntries = QList<std::pair<QString, QByteArray>>;

class PatternMetadataReaderTest : public QObject
{
    Q_OBJECT

private slots:

    void cameraForms()
    {
        QCOMPARE(ExifText::shutterSpeed(0.008), u"1/125s"_s);
        QCOMPARE(ExifText::shutterSpeed(2.5), u"2.5s"_s);
        QCOMPARE(ExifText::shutterSpeed(1), u"1s"_s);
        QCOMPARE(ExifText::shutterSpeed(0), QString());
        QCOMPARE(ExifText::exposureBias(0.001), u"0EV"_s);
        QCOMPARE(ExifText::exposureBias(-1.0 / 3), u"-0.33EV"_s);
        QCOMPARE(ExifText::exposureBias(0.5), u"+0.5EV"_s);
        QCOMPARE(ExifText::aperture(2.8), u"f2.8"_s);
        QCOMPARE(ExifText::aperture(8), u"f8"_s);
        QCOMPARE(ExifText::focalLength(35.4), u"35mm"_s);
        QCOMPARE(ExifText::whiteBalance(24, 0), u"ISO Studio Tungsten"_s);
        QCOMPARE(ExifText::whiteBalance(0, 1), u"Manual"_s);
        QCOMPARE(ExifText::whiteBalance(std::nullopt, 0), u"Auto"_s);
        QCOMPARE(ExifText::flash(0x19), u"Flash"_s);
        QCOMPARE(ExifText::flash(0x10), u"No Flash"_s);
        QCOMPARE(ExifText::coordinate(-33.8567844), u"-33.85678"_s);
    }

    void mediaForms()
    {
        QCOMPARE(MediaText::duration(3729.4), u"1h02m09s"_s);
        QCOMPARE(MediaText::duration(84), u"1m24s"_s);
        QCOMPARE(MediaText::duration(9.4), u"9s"_s);
        QCOMPARE(MediaText::duration(-3), u"0s"_s);
        QCOMPARE(MediaText::bitrate(8'400'000), u"8.4Mbps"_s);
        QCOMPARE(MediaText::bitrate(2'000'000), u"2Mbps"_s);
        QCOMPARE(MediaText::bitrate(320'400), u"320Kbps"_s);
        QCOMPARE(MediaText::bitrate(900), u"900bps"_s);
        QCOMPARE(MediaText::bitrate(0), QString());
        QCOMPARE(MediaText::frameRate(30000.0 / 1001), u"29.97fps"_s);
        QCOMPARE(MediaText::frameRate(25), u"25fps"_s);
    }

    // Clips made by ffmpeg from its test sources: a video stored on its side
    // reports its upright size; tags fill the music fields.
    void mediaFiles()
    {
        if (QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty())
            QSKIP("ffmpeg is not installed");
        QTemporaryDir dir;
        const auto ffmpeg = [](const QStringList &arguments) {
            return QProcess::execute(u"ffmpeg"_s, QStringList { u"-v"_s, u"error"_s, u"-y"_s } + arguments);
        };
        QCOMPARE(ffmpeg({ u"-f"_s,
                          u"lavfi"_s,
                          u"-i"_s,
                          u"testsrc=size=320x240:rate=25"_s,
                          u"-f"_s,
                          u"lavfi"_s,
                          u"-i"_s,
                          u"sine=frequency=440"_s,
                          u"-t"_s,
                          u"2"_s,
                          u"-c:v"_s,
                          u"mpeg4"_s,
                          u"-c:a"_s,
                          u"aac"_s,
                          dir.filePath(u"flat.mp4"_s) }),
                 0);
        QCOMPARE(ffmpeg({ u"-i"_s,
                          dir.filePath(u"flat.mp4"_s),
                          u"-c"_s,
                          u"copy"_s,
                          u"-metadata:s:v:0"_s,
                          u"rotate=90"_s,
                          u"-metadata"_s,
                          u"creation_time=2024-05-06T07:08:09Z"_s,
                          dir.filePath(u"clip.mp4"_s) }),
                 0);
        const PatternFileMetadata video = PatternMetadataReader::read(dir.filePath(u"clip.mp4"_s), {});
        QCOMPARE(video.resolution, u"240x320"_s);
        QCOMPARE(video.orientation, u"Portrait"_s);
        QCOMPARE(video.duration, u"2s"_s);
        QCOMPARE(video.frameRate, u"25fps"_s);
        QCOMPARE(video.codec, u"MPEG-4"_s);
        QCOMPARE(video.audioCodec, u"AAC"_s);
        QCOMPARE(video.recordingDate, u"2024-05-06"_s);
        QCOMPARE(video.detectedFields.value(u"type"_s), u"video"_s);

        QCOMPARE(ffmpeg({ u"-f"_s,
                          u"lavfi"_s,
                          u"-i"_s,
                          u"sine=d=3"_s,
                          u"-metadata"_s,
                          u"artist=The Band"_s,
                          u"-metadata"_s,
                          u"title=First Song"_s,
                          u"-metadata"_s,
                          u"album=Debut"_s,
                          u"-metadata"_s,
                          u"date=2019-04-01"_s,
                          dir.filePath(u"song.flac"_s) }),
                 0);
        const PatternFileMetadata song = PatternMetadataReader::read(dir.filePath(u"song.flac"_s), {});
        QCOMPARE(song.duration, u"3s"_s);
        QCOMPARE(song.detectedFields.value(u"artist"_s), u"The Band"_s);
        QCOMPARE(song.detectedFields.value(u"track_title"_s), u"First Song"_s);
        QCOMPARE(song.detectedFields.value(u"album"_s), u"Debut"_s);
        QCOMPARE(song.detectedFields.value(u"release_year"_s), u"2019"_s);
        QVERIFY(song.resolution.isEmpty());

        // Bytes that only claim to be a video give no facts and no hang.
        QVERIFY(writeFile(dir.filePath(u"fake.mov"_s), QByteArray(100000, 'x')));
        QVERIFY(PatternMetadataReader::read(dir.filePath(u"fake.mov"_s), {}).duration.isEmpty());
    }

    // Files made by ffmpeg with one known tag each. Tempo, key and label sit
    // outside the basic tag; Matroska, WebM and QuickTime keep the title in
    // the container; a WebM is a video only when it carries one.
    void mediaTagsAndKinds_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QStringList>("making"); // ffmpeg arguments before the file
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("kind");

        const QStringList tone { u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=d=1"_s };
        const QStringList picture { u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=size=64x48:rate=5"_s, u"-t"_s, u"1"_s };
        const QStringList mpeg4 = picture + QStringList { u"-c:v"_s, u"mpeg4"_s };
        const QStringList vp8 = picture + QStringList { u"-c:v"_s, u"libvpx"_s };
        const QStringList opus = tone + QStringList { u"-c:a"_s, u"libopus"_s };
        const auto tagged = [](const QStringList &input, const QString &tag) {
            return input + QStringList { u"-metadata"_s, tag };
        };
        QTest::newRow("mp3-tempo") << u"song.mp3"_s << tagged(tone, u"TBPM=124"_s) << u"bpm"_s << u"124"_s
                                   << u"audio"_s;
        QTest::newRow("mp3-key") << u"song.mp3"_s << tagged(tone, u"TKEY=F#m"_s) << u"musical_key"_s << u"F#m"_s
                                 << u"audio"_s;
        QTest::newRow("mp3-label") << u"song.mp3"_s << tagged(tone, u"TPUB=Nightfall Records"_s) << u"label"_s
                                   << u"Nightfall Records"_s << u"audio"_s;
        QTest::newRow("flac-tempo") << u"song.flac"_s << tagged(tone, u"BPM=98"_s) << u"bpm"_s << u"98"_s << u"audio"_s;
        QTest::newRow("mov-title") << u"clip.mov"_s << tagged(mpeg4, u"title=Harbour at Dawn"_s) << u"track_title"_s
                                   << u"Harbour at Dawn"_s << u"video"_s;
        QTest::newRow("mkv-title") << u"clip.mkv"_s << tagged(mpeg4, u"title=Night Market"_s) << u"track_title"_s
                                   << u"Night Market"_s << u"video"_s;
        QTest::newRow("webm-with-video") << u"clip.webm"_s << tagged(vp8, u"title=Dune Walk"_s) << u"track_title"_s
                                         << u"Dune Walk"_s << u"video"_s;
        QTest::newRow("webm-sound-only") << u"voice.webm"_s << tagged(opus, u"title=Voice Memo"_s) << u"track_title"_s
                                         << u"Voice Memo"_s << u"audio"_s;
    }

    void mediaTagsAndKinds()
    {
        QFETCH(QString, fileName);
        QFETCH(QStringList, making);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, kind);
        if (QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty())
            QSKIP("ffmpeg is not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        QCOMPARE(QProcess::execute(u"ffmpeg"_s, QStringList { u"-v"_s, u"error"_s } + making + QStringList { path }),
                 0);

        const PatternFileMetadata metadata = PatternMetadataReader::read(path, {});
        QCOMPARE(metadata.detectedFields.value(field), value);
        QCOMPARE(metadata.detectedFields.value(u"type"_s), kind);
        QCOMPARE(BuiltInExtensions::kindForFile(metadata), kind);
    }

    void textFacts_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Fields>("expected");
        QTest::newRow("package.json")
            << u"package.json"_s
            << uR"({"name":"shop-ui","productName":"Shop","version":"2.1.0","publishedAt":"2025-03-04T10:00:00Z","dependencies":{"vue":"3","react":"18"}})"_s
            << Fields { { u"package_name"_s, u"shop-ui"_s },
                        { u"product_name"_s, u"Shop"_s },
                        { u"version"_s, u"2.1.0"_s },
                        { u"release_date"_s, u"2025-03-04"_s },
                        { u"framework"_s, u"React"_s } };
        QTest::newRow("pyproject")
            << u"pyproject.toml"_s
            << u"[project]\nname = \"ledger\"\nversion = \"0.3\"\ndependencies = [\"Django>=5\"]\n"_s
            << Fields { { u"package_name"_s, u"ledger"_s },
                        { u"product_name"_s, u"ledger"_s },
                        { u"version"_s, u"0.3"_s },
                        { u"framework"_s, u"Django"_s } };
        QTest::newRow("broken json") << u"package.json"_s << u"{ name: "_s << Fields {};
    }

    void textFacts()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, text);
        QFETCH(Fields, expected);
        QCOMPARE(TextFacts::codeProject(fileName, text), expected);
    }

    void bundleAndOrigin()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(u"Tool.app/Contents"_s));
        QVERIFY(writeFile(dir.filePath(u"Tool.app/Contents/Info.plist"_s),
                          R"(<?xml version="1.0"?><plist version="1.0"><dict>)"
                          R"(<key>CFBundleName</key><string> Tool </string>)"
                          R"(<key>CFBundleIdentifier</key><string>org.example.tool</string>)"
                          R"(<key>Nested</key><dict><key>CFBundleVersion</key><string>no</string></dict>)"
                          R"(<key>CFBundleVersion</key><integer>412</integer>)"
                          R"(<key>CFBundleShortVersionString</key><array><string>2.0</string></array>)"
                          R"(<key>ReleaseDate</key><date>2025-01-31T00:00:00Z</date></dict></plist>)"));
        QCOMPARE(PatternMetadataReader::read(dir.filePath(u"Tool.app"_s), {}).detectedFields,
                 (Fields { { u"product_name"_s, u"Tool"_s },
                           { u"package_name"_s, u"org.example.tool"_s },
                           { u"build_number"_s, u"412"_s },
                           { u"version"_s, u"2.0"_s },
                           { u"release_date"_s, u"2025-01-31"_s } }));

        // Browsers record where a download came from; the host is its source.
        const QString download = dir.filePath(u"report.txt"_s);
        QVERIFY(writeFile(download, "report"));
        QVERIFY(ExtendedAttributes::write(download, "user.xdg.origin.url", "https://files.example.org/a/report.txt"));
        QCOMPARE(PatternMetadataReader::read(download, {}).detectedFields.value(u"source"_s), u"files.example.org"_s);
    }

    void mailHeaders_data()
    {
        QTest::addColumn<QString>("mail");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        const QString plain
            = u"From: \"Dana Lee\" <dana@example.com>\r\nTo: ops@example.com\r\nSubject: Re: Fwd:\r\n Budget\r\n"
              u"Date: Tue, 4 Mar 2025 09:30:00 +0000\r\n\r\nSubject: not a header\r\n"_s;
        QTest::newRow("display-name") << plain << u"sender"_s << u"Dana Lee"_s;
        QTest::newRow("bare-address") << plain << u"recipient"_s << u"ops@example.com"_s;
        QTest::newRow("folded-subject-whole") << plain << u"message_subject"_s << u"Re: Fwd: Budget"_s;
        QTest::newRow("thread-without-replies") << plain << u"thread_name"_s << u"Budget"_s;
        QTest::newRow("date-as-day") << plain << u"message_date"_s << u"2025-03-04"_s;
        QTest::newRow("encoded-subject-decoded") << u"Subject: Re: =?utf-8?b?UmVjaG51bmcgZsO8ciBNw6Ryeg==?=\n\nbody"_s
                                                 << u"thread_name"_s << u"Rechnung für März"_s;
        QTest::newRow("encoded-sender-name")
            << u"From: =?iso-8859-1?q?J=FCrgen_M=FCller?= <j@example.com>\n"_s << u"sender"_s << u"Jürgen Müller"_s;
        QTest::newRow("later-subject-stands")
            << u"Subject: Draft\nSubject: Final budget\n"_s << u"message_subject"_s << u"Final budget"_s;
        QTest::newRow("date-with-zone-comment")
            << u"Date: Tue, 4 Mar 2025 23:30:00 -0000 (UTC)\n"_s << u"message_date"_s << u"2025-03-04"_s;
    }

    void mailHeaders()
    {
        QFETCH(QString, mail);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QCOMPARE(TextFacts::mailHeaders(mail).value(field), value);
    }

    void smallForms_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QString>("currency");
        QTest::newRow("fractional scale, euro sign") << u"logo@1.5x"_s << u"1.5x"_s << QString();
        QTest::newRow("scale must end the word") << u"logo@2xl"_s << QString() << QString();
        QTest::newRow("scale before a separator") << u"icon@3x-dark"_s << u"3x"_s << QString();
        QTest::newRow("euro amount") << u"12,50 €"_s << QString() << u"EUR"_s;
        QTest::newRow("three letters") << u"100 CHF"_s << QString() << u"CHF"_s;
        QTest::newRow("dollar") << u"$42.99"_s << QString() << u"USD"_s;
    }

    void smallForms()
    {
        QFETCH(QString, input);
        QFETCH(QString, scale);
        QFETCH(QString, currency);
        QCOMPARE(TextFacts::exportScale(input), scale);
        QCOMPARE(TextFacts::currencyOfAmount(input), currency);
    }

    void designAndDetectedNormalisation()
    {
        QCOMPARE(TextFacts::design(u"<svg id=\"root\"><g component-name=\"Button/Primary\"/></svg>"_s),
                 (Fields { { u"artboard"_s, u"root"_s }, { u"component_name"_s, u"Button/Primary"_s } }));
        const Fields normalized = DetectedFields::normalized(
            { { u"Cafe Name"_s, u" Caf\\u00e9 "_s }, { u"{Vendor Name}"_s, u"Acme"_s }, { u"empty"_s, u"  "_s } });
        QCOMPARE(normalized.value(u"cafe_name"_s), u"Café"_s);
        QCOMPARE(normalized.value(u"vendor"_s), u"Acme"_s);
        QVERIFY(!normalized.contains(u"empty"_s));
    }

    void jpegWithExif()
    {
        if (QStandardPaths::findExecutable(u"exiv2"_s).isEmpty())
            QSKIP("exiv2 is not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath(u"IMG_0001.jpg"_s);
        QImage image(300, 400, QImage::Format_RGB32);
        image.fill(Qt::gray);
        QVERIFY(image.save(path, "JPG"));
        QCOMPARE(QProcess::execute(u"exiv2"_s,
                                   { u"-M"_s,
                                     u"set Exif.Photo.DateTimeOriginal 2025:07:14 09:15:30"_s,
                                     u"-M"_s,
                                     u"set Exif.Image.Model  Canon EOS R6 "_s,
                                     u"-M"_s,
                                     u"set Exif.Photo.ExposureTime 1/125"_s,
                                     u"-M"_s,
                                     u"set Exif.GPSInfo.GPSLatitude 48/1 51/1 2400/100"_s,
                                     u"-M"_s,
                                     u"set Exif.GPSInfo.GPSLatitudeRef N"_s,
                                     u"-M"_s,
                                     u"set Exif.GPSInfo.GPSLongitude 2/1 21/1 0/1"_s,
                                     u"-M"_s,
                                     u"set Exif.GPSInfo.GPSLongitudeRef W"_s,
                                     path }),
                 0);
        PatternMetadataOptions options;
        options.dateFormat = u"dd.MM.yyyy"_s;
        options.imageExtensions = { u"jpg"_s };
        const PatternFileMetadata facts = PatternMetadataReader::read(path, options);
        QCOMPARE(facts.captureDate, u"14.07.2025"_s);
        QCOMPARE(facts.captureTime, u"09.15.30"_s);
        QCOMPARE(facts.cameraModel, u"Canon EOS R6"_s);
        QCOMPARE(facts.shutterSpeed, u"1/125s"_s);
        QCOMPARE(facts.resolution, u"300x400"_s);
        QCOMPARE(facts.orientation, u"Portrait"_s);
        QCOMPARE(facts.detectedFields.value(u"location"_s), u"48.85667 -2.35"_s);
        QCOMPARE(facts.detectedFields.value(u"type"_s), u"image"_s);
        QCOMPARE(facts.parentFolder, QDir(dir.path()).dirName());
        QCOMPARE(facts.sizeBytes, QFileInfo(path).size());
    }

    // HEIF pictures made by heif-enc from a JPEG holding EXIF, which it
    // carries over: the camera fields fill as for a JPEG, and the size is
    // the upright one even when the picture is stored on its side.
    void heifCameraFacts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("quarterTurn");
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<QString>("orientation");
        QTest::newRow("heic") << u"IMG_0001.heic"_s << false << u"640x480"_s << u"Landscape"_s;
        QTest::newRow("avif") << u"IMG_0001.avif"_s << false << u"640x480"_s << u"Landscape"_s;
        QTest::newRow("heic-stored-on-its-side") << u"IMG_0001.heic"_s << true << u"480x640"_s << u"Portrait"_s;
    }

    void heifCameraFacts()
    {
        QFETCH(QString, name);
        QFETCH(bool, quarterTurn);
        QFETCH(QString, resolution);
        QFETCH(QString, orientation);
        if (const QString missing = heifSampleMissing(name.section(u'.', -1)); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString made = writeHeif(path,
                                       image,
                                       { .exif = { u"set Exif.Image.Model Pixel 8 Pro"_s,
                                                   u"set Exif.Photo.DateTimeOriginal 2025:07:14 09:15:30"_s },
                                         .encoderArguments = {},
                                         .quarterTurn = quarterTurn });
        QVERIFY2(made.isEmpty(), qPrintable(made));
        PatternMetadataOptions options;
        options.imageExtensions = BuiltInExtensions::image();
        const PatternFileMetadata facts = PatternMetadataReader::read(path, options);
        QCOMPARE(facts.cameraModel, u"Pixel 8 Pro"_s);
        QCOMPARE(facts.captureDate, u"2025-07-14"_s);
        QCOMPARE(facts.resolution, resolution);
        QCOMPARE(facts.orientation, orientation);
        QCOMPARE(facts.detectedFields.value(u"type"_s), u"image"_s);
    }

    void officeProperties_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<ZipEntries>("entries");
        QTest::addColumn<Fields>("expected");
        QTest::newRow("word")
            << u"memo.docx"_s
            << ZipEntries { { u"docProps/core.xml"_s,
                              R"(<cp:coreProperties xmlns:cp="c" xmlns:dc="d" xmlns:dcterms="t"><dc:creator>Dana Lee</dc:creator><dcterms:created>2025-03-04T09:30:00Z</dcterms:created></cp:coreProperties>)" },
                            { u"docProps/app.xml"_s,
                              R"(<Properties><Application>Microsoft Office Word</Application></Properties>)" } }
            << Fields { { u"author"_s, u"Dana Lee"_s },
                        { u"document_date"_s, u"2025-03-04"_s },
                        { u"publisher"_s, u"Microsoft Office Word"_s } };
        QTest::newRow("opendocument")
            << u"plan.odt"_s
            << ZipEntries { { u"meta.xml"_s,
                              R"(<office:document-meta xmlns:office="o" xmlns:meta="m"><office:meta><meta:initial-creator>Ola Berg</meta:initial-creator><meta:creation-date>2024-11-02T10:00:00</meta:creation-date><meta:generator>LibreOffice/7.4.7.2$Linux_X86_64</meta:generator></office:meta></office:document-meta>)" } }
            << Fields { { u"author"_s, u"Ola Berg"_s },
                        { u"document_date"_s, u"2024-11-02"_s },
                        { u"publisher"_s, u"LibreOffice"_s } };
        QTest::newRow("not a zip") << u"broken.xlsx"_s << ZipEntries {} << Fields {};
    }

    void officeProperties()
    {
        QFETCH(QString, name);
        QFETCH(ZipEntries, entries);
        QFETCH(Fields, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(entries.isEmpty() ? writeFile(path, "PK not really") : writeZip(path, entries));
        Fields found = PatternMetadataReader::read(path, {}).detectedFields;
        found.remove(u"type"_s);
        QCOMPARE(found, expected);
    }

    void pdfAndGitCheckout()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(u".git/refs/heads"_s) && QDir(dir.path()).mkpath(u"docs"_s));
        QVERIFY(writeFile(dir.filePath(u".git/HEAD"_s), "ref: refs/heads/release/1.2\n"));
        QVERIFY(writeFile(dir.filePath(u".git/config"_s),
                          "[remote \"origin\"]\n\turl = https://builder:ghp_secret@example.com/acme/ledger.git\n"));
        QVERIFY(writeFile(dir.filePath(u".git/packed-refs"_s),
                          "# pack-refs\n0123456789abcdef0123456789abcdef01234567 refs/heads/release/1.2\n"));
        const QString path = dir.filePath(u"docs/brochure@2x.pdf"_s);
        QVERIFY(writeTextPdf(path, numberedPages(3)));
        const PatternFileMetadata facts = PatternMetadataReader::read(path, {});
        QCOMPARE(facts.pages, u"3"_s);
        QCOMPARE(facts.detectedFields.value(u"branch"_s), u"release/1.2"_s);
        QCOMPARE(facts.detectedFields.value(u"commit_hash"_s), u"0123456789abcdef0123456789abcdef01234567"_s);
        QCOMPARE(facts.detectedFields.value(u"repository"_s), u"https://example.com/acme/ledger.git"_s);
        QVERIFY(facts.detectedFields.value(u"version"_s).startsWith(u"PDF 1."_s));
        QCOMPARE(facts.detectedFields.value(u"export_scale"_s), u"2x"_s);
        QVERIFY(!facts.detectedFields.contains(u"type"_s));
    }
};

QTEST_MAIN(PatternMetadataReaderTest)
#include "patternmetadatareadertest.moc"
