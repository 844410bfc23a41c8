// The one WAV header, written to a file and read back chunk by chunk, the way a
// player walks it (wavreadback.h): every size must lead exactly to the next
// chunk and the data.
#include "wavheader.h"

#include "wavreadback.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using testwav::parseWav;
using testwav::WavHeader;

// Checks the WAV header code by writing a whole sound to a temporary file, reading it back and
// comparing what the chunk walker found with values worked out from the format. Each data row
// gives a format, a frame count and the header size to expect, and the sample bytes are generated
// from the first two. A second test compares the header made for zero bytes with one made for a
// known size. The metatype declaration lets a format pass through the test's data table as a
// QVariant.
Q_DECLARE_METATYPE(wav::Format)

class WavHeaderTest : public QObject {
    Q_OBJECT
private slots:
    void readsBack_data()
    {
        using Sample = wav::Format::Sample;
        QTest::addColumn<wav::Format>("format");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("headerSize");
        // A PCM header takes 44 bytes: 12 for RIFF, 24 for the fmt chunk and 8 for the head of the
        // data chunk.
        QTest::newRow("chime: 44.1 kHz mono PCM") << wav::Format{44100, 1, Sample::Int16} << 26460 << 44;
        QTest::newRow("speech: 22.05 kHz mono PCM") << wav::Format{22050, 1, Sample::Int16} << 3 << 44;
        QTest::newRow("stereo PCM") << wav::Format{48000, 2, Sample::Int16} << 4800 << 44;
        // Float adds 14 bytes, the 2-byte extension size in fmt and a 12-byte fact chunk: 44 + 14
        // = 58.
        QTest::newRow("microphone: 48 kHz mono float") << wav::Format{48000, 1, Sample::Float32} << 4800 << 58;
        QTest::newRow("stereo float") << wav::Format{16000, 2, Sample::Float32} << 103 << 58;
        QTest::newRow("no audio") << wav::Format{44100, 1, Sample::Int16} << 0 << 44;
    }
    void readsBack()
    {
        QFETCH(wav::Format, format);
        QFETCH(int, frames);
        QFETCH(int, headerSize);
        QByteArray samples(qsizetype(frames) * format.bytesPerFrame(), Qt::Uninitialized);
        // The step of 7 is odd, so the bytes run through 256 different values before they repeat;
        // samples read back a few bytes off would not compare equal.
        for (qsizetype i = 0; i < samples.size(); ++i)
            samples[i] = char(i * 7 + 3);

        QTemporaryDir dir;
        QFile out(dir.filePath(QStringLiteral("sound.wav")));
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(wav::file(format, samples)), qint64(headerSize + samples.size()));
        out.close();
        QFile in(out.fileName());
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray written = in.readAll();

        QCOMPARE(wav::header(format, quint32(samples.size())).size(), headerSize);
        const std::optional<WavHeader> r = parseWav(written);
        QVERIFY(r);
        const bool isFloat = format.sample == wav::Format::Sample::Float32;
        // The RIFF size leaves out its own 8 bytes of id and size: the "no audio" file has 44
        // bytes and says 36.
        QCOMPARE(r->riffSize, quint32(written.size() - 8));
        QCOMPARE(r->formatTag, quint16(isFloat ? 3 : 1));
        QCOMPARE(r->channels, quint16(format.channels));
        QCOMPARE(r->sampleRate, quint32(format.sampleRate));
        QCOMPARE(r->blockAlign, quint16(format.bytesPerFrame()));
        QCOMPARE(r->byteRate, quint32(format.sampleRate * format.bytesPerFrame()));
        QCOMPARE(r->bits, quint16(isFloat ? 32 : 16));
        if (isFloat) {
            QCOMPARE(r->extraSize, std::optional<quint16>(0));
            // fact counts frames, not bytes or single samples: the stereo float row has 824 bytes
            // of data and still says 103.
            QCOMPARE(r->factFrames, std::optional<quint32>(frames));
        } else {
            QVERIFY(!r->extraSize);
            QVERIFY(!r->factFrames);
        }
        QCOMPARE(r->dataSize, quint32(samples.size()));
        QCOMPARE(r->dataOffset, qsizetype(headerSize));
        QCOMPARE(written.mid(r->dataOffset), samples);  // the data chunk ends the file
    }

    // A header written for sizes not yet known (a recording in progress) reads
    // as a file with no audio, and the later header replaces it byte for byte.
    void provisionalHeaderHasTheSameShape()
    {
        const wav::Format format{48000, 1, wav::Format::Sample::Float32};
        const QByteArray provisional = wav::header(format, 0);
        const QByteArray final = wav::header(format, 4800 * 4);
        QCOMPARE(provisional.size(), final.size());
        const std::optional<WavHeader> empty = parseWav(provisional);
        QVERIFY(empty);
        QCOMPARE(empty->dataSize, 0u);
        QCOMPARE(empty->factFrames, std::optional<quint32>(0));
        // The header promises 19200 bytes, 4800 frames of 4 bytes, so as many zero bytes follow it
        // for the parser to find.
        const std::optional<WavHeader> full = parseWav(final + QByteArray(4800 * 4, '\0'));
        QVERIFY(full);
        QCOMPARE(full->factFrames, std::optional<quint32>(4800));
    }
};

QTEST_GUILESS_MAIN(WavHeaderTest)
#include "tst_wavheader.moc"
