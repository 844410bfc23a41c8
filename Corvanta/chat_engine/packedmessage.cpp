#include "packedmessage.h"

#include <QByteArray>
#include <QVarLengthArray>

#include <cstdlib>
#include <cstring>
#include <new>

// Every field of a message is packed and unpacked below; a field added to
// ChatMessage changes its size and stops the build here until it is packed too
// (and added to the round trip in tst_packedmessage).
static_assert(sizeof(void *) != 8 || sizeof(ChatMessage) == 432,
              "ChatMessage changed: pack and unpack the new field in PackedMessage");

// --- StringPool ------------------------------------------------------------------------

std::optional<quint16> StringPool::intern(const std::optional<QString> &text)
{
    if (!text)
        return absent;
    if (const auto it = m_keys.constFind(*text); it != m_keys.cend())
        return it.value();
    if (m_texts.size() >= 0xFFFE)
        return std::nullopt;
    m_texts.append(*text);
    const auto key = quint16(m_texts.size());
    m_keys.insert(*text, key);
    return key;
}

void StringPool::clear()
{
    m_texts.clear();
    m_keys.clear();
}

// --- MessageExtras -----------------------------------------------------------------------

bool MessageExtras::operator==(const MessageExtras &other) const
{
    return costUSD == other.costUSD && thinking == other.thinking && toolCalls == other.toolCalls &&
           artifacts == other.artifacts && clarifyingQuestions == other.clarifyingQuestions &&
           liveProgress == other.liveProgress && verification == other.verification &&
           delegateRuns == other.delegateRuns && sharedFiles == other.sharedFiles;
}

// --- PackedTexts -------------------------------------------------------------------------

namespace {

enum Encoding : quint32 { latin1 = 0, utf8 = 1, utf16 = 2 };

// The bytes of UTF-8 that a valid UTF-16 text takes.
qsizetype utf8Size(QStringView text)
{
    qsizetype size = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        size += u < 0x80 ? 1 : u < 0x800 ? 2 : QChar::isSurrogate(u) ? 2 : 3;  // a pair takes 4
    }
    return size;
}

struct Field {
    QStringView text{};
    Encoding encoding = latin1;
    QByteArray utf8Bytes{};  // the UTF-8 form, when that is the one kept
    quint32 header = 0;    // length << 2 | encoding
    qsizetype bytes = 0;
};

Field describe(QStringView text)
{
    Field field{.text = text};
    if (QtPrivate::isLatin1(text)) {
        field.encoding = latin1;
        field.bytes = text.size();
    } else if (text.isValidUtf16() && utf8Size(text) < 2 * text.size()) {
        field.encoding = utf8;
        field.utf8Bytes = text.toUtf8();
        field.bytes = field.utf8Bytes.size();
    } else {
        field.encoding = utf16;
        field.bytes = 2 * text.size();
    }
    const qsizetype length = field.encoding == utf16 ? text.size() : field.bytes;
    field.header = quint32(length) << 2 | field.encoding;
    return field;
}

int varintSize(quint32 value)
{
    int size = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++size;
    }
    return size;
}

unsigned char *writeVarint(unsigned char *out, quint32 value)
{
    while (value >= 0x80) {
        *out++ = static_cast<unsigned char>(value | 0x80);
        value >>= 7;
    }
    *out++ = static_cast<unsigned char>(value);
    return out;
}

const unsigned char *readVarint(const unsigned char *in, quint32 &value)
{
    value = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned char byte = *in++;
        value |= quint32(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return in;
    }
}

qsizetype byteLength(quint32 header)
{
    const qsizetype length = header >> 2;
    return (header & 3) == utf16 ? 2 * length : length;
}

unsigned char *allocateBlock(quint32 size)
{
    auto *block = static_cast<unsigned char *>(std::malloc(size));
    if (!block)
        throw std::bad_alloc();
    return block;
}

}  // namespace

PackedTexts::PackedTexts(std::initializer_list<QStringView> texts)
{
    // The length field holds 30 bits: a billion characters, far beyond any message.
    QVarLengthArray<Field, 4> fields;
    quint32 size = sizeof(quint32);
    for (const QStringView text : texts) {
        Q_ASSERT(text.size() < (qsizetype(1) << 30));
        fields.append(describe(text));
        size += quint32(varintSize(fields.back().header) + fields.back().bytes);
    }
    m_block = allocateBlock(size);
    std::memcpy(m_block, &size, sizeof size);
    unsigned char *out = m_block + sizeof size;
    for (const Field &field : fields) {
        out = writeVarint(out, field.header);
        switch (field.encoding) {
            case latin1:
                for (const QChar c : field.text)
                    *out++ = static_cast<unsigned char>(c.unicode());
                break;
            case utf8:
                std::memcpy(out, field.utf8Bytes.constData(), size_t(field.bytes));
                out += field.bytes;
                break;
            case utf16:
                std::memcpy(out, field.text.data(), size_t(field.bytes));
                out += field.bytes;
                break;
        }
    }
}

PackedTexts::PackedTexts(const PackedTexts &other)
{
    if (other.m_block) {
        m_block = allocateBlock(other.byteSize());
        std::memcpy(m_block, other.m_block, other.byteSize());
    }
}

PackedTexts &PackedTexts::operator=(const PackedTexts &other)
{
    if (this != &other)
        *this = PackedTexts(other);
    return *this;
}

PackedTexts &PackedTexts::operator=(PackedTexts &&other) noexcept
{
    std::swap(m_block, other.m_block);
    return *this;
}

PackedTexts::~PackedTexts()
{
    std::free(m_block);
}

quint32 PackedTexts::byteSize() const
{
    quint32 size = 0;
    if (m_block)
        std::memcpy(&size, m_block, sizeof size);
    return size;
}

QString PackedTexts::at(int n) const
{
    if (!m_block)
        return {};
    const unsigned char *in = m_block + sizeof(quint32);
    quint32 header = 0;
    for (int i = 0; i < n; ++i) {
        in = readVarint(in, header);
        in += byteLength(header);
    }
    in = readVarint(in, header);
    const auto length = qsizetype(header >> 2);
    const auto *chars = reinterpret_cast<const char *>(in);
    switch (header & 3) {
        case latin1:
            return QString::fromLatin1(chars, length);
        case utf8:
            return QString::fromUtf8(chars, length);
        default: {
            QString text(length, Qt::Uninitialized);
            std::memcpy(text.data(), chars, size_t(2 * length));
            return text;
        }
    }
}

bool PackedTexts::operator==(const PackedTexts &other) const
{
    // Each text has one encoding, so equal texts give equal bytes.
    const quint32 size = byteSize();
    return size == other.byteSize() && (size == 0 || std::memcmp(m_block, other.m_block, size) == 0);
}

// --- PackedMessage -------------------------------------------------------------------------

namespace {

bool hasExtras(const ChatMessage &m)
{
    return m.costUSD || !m.thinking.isEmpty() || !m.toolCalls.isEmpty() || !m.artifacts.isEmpty() ||
           m.clarifyingQuestions || m.liveProgress || m.verification || !m.delegateRuns.isEmpty() ||
           !m.sharedFiles.isEmpty();
}

}  // namespace

std::optional<PackedMessage> PackedMessage::pack(const ChatMessage &m, StringPool &pool)
{
    const auto sessionID = pool.intern(m.sessionID);
    const auto contentType = pool.intern(m.contentType);
    const auto agentType = pool.intern(m.agentType);
    const auto rating = pool.intern(m.rating);
    if (!sessionID || !contentType || !agentType || !rating)
        return std::nullopt;

    PackedMessage packed;
    packed.m_texts = PackedTexts{m.id, m.turnID ? QStringView(*m.turnID) : QStringView(), m.content};
    packed.m_createdAt = m.createdAt;
    if (hasExtras(m)) {
        auto *extras = new MessageExtras;
        extras->costUSD = m.costUSD;
        extras->thinking = m.thinking;
        extras->toolCalls = m.toolCalls;
        extras->artifacts = m.artifacts;
        extras->clarifyingQuestions = m.clarifyingQuestions;
        extras->liveProgress = m.liveProgress;
        extras->verification = m.verification;
        extras->delegateRuns = m.delegateRuns;
        extras->sharedFiles = m.sharedFiles;
        packed.m_extras.reset(extras);
    }
    packed.m_sessionID = *sessionID;
    packed.m_contentType = *contentType;
    packed.m_agentType = *agentType;
    packed.m_rating = *rating;
    packed.m_role = quint8(m.role);
    packed.m_flags = quint8((m.turnID ? hasTurn : 0) | (m.isStreaming ? streaming : 0));
    return packed;
}

ChatMessage PackedMessage::unpack(const StringPool &pool) const
{
    ChatMessage m{
        .id = id(),
        .role = role(),
        .content = content(),
        .turnID = turnID(),
        .sessionID = pool.at(m_sessionID),
        .contentType = pool.at(m_contentType),
        .createdAt = m_createdAt,
        .agentType = pool.at(m_agentType),
        .isStreaming = (m_flags & streaming) != 0,
        .rating = pool.at(m_rating),
    };
    if (const MessageExtras *extras = m_extras.data()) {
        m.costUSD = extras->costUSD;
        m.thinking = extras->thinking;
        m.toolCalls = extras->toolCalls;
        m.artifacts = extras->artifacts;
        m.clarifyingQuestions = extras->clarifyingQuestions;
        m.liveProgress = extras->liveProgress;
        m.verification = extras->verification;
        m.delegateRuns = extras->delegateRuns;
        m.sharedFiles = extras->sharedFiles;
    }
    return m;
}

bool PackedMessage::operator==(const PackedMessage &other) const
{
    const bool sameExtras = m_extras == other.m_extras ||
                            (m_extras && other.m_extras && *m_extras == *other.m_extras);
    return m_role == other.m_role && m_flags == other.m_flags && m_sessionID == other.m_sessionID &&
           m_contentType == other.m_contentType && m_agentType == other.m_agentType && m_rating == other.m_rating &&
           m_createdAt == other.m_createdAt && sameExtras && m_texts == other.m_texts;
}
