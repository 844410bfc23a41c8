#include "blockmatch.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace blockmatch {

namespace {

// The pairs of a longest common subsequence of a[0, n) and b[0, m) under
// `same(i, j)`, in order, found by Myers' walk in O((n + m) · d) for d
// blocks inserted and removed; none when more than `maxEdits` separate them.
template <class Same>
std::optional<QList<std::pair<qsizetype, qsizetype>>> commonBlocks(qsizetype n, qsizetype m, const Same &same,
                                                                   qsizetype maxEdits)
{
    const qsizetype most = std::min(n + m, maxEdits);
    const qsizetype mid = most + 1;  // v[mid + k]: how far along a the walk on diagonal k has come
    QList<qsizetype> v(2 * most + 3, 0);
    QList<QList<qsizetype>> trace;
    for (qsizetype d = 0; d <= most; ++d) {
        trace.append(v);
        for (qsizetype k = -d; k <= d; k += 2) {
            qsizetype x = k == -d || (k != d && v[mid + k - 1] < v[mid + k + 1]) ? v[mid + k + 1] : v[mid + k - 1] + 1;
            qsizetype y = x - k;
            while (x < n && y < m && same(x, y)) {
                ++x;
                ++y;
            }
            v[mid + k] = x;
            if (x < n || y < m)
                continue;
            // Back from the end along the walk: each diagonal run is a pair per step.
            QList<std::pair<qsizetype, qsizetype>> pairs;
            for (qsizetype e = d; e >= 0; --e) {
                const QList<qsizetype> &before = trace[e];
                const qsizetype diagonal = x - y;
                const bool down =
                    diagonal == -e || (diagonal != e && before[mid + diagonal - 1] < before[mid + diagonal + 1]);
                const qsizetype startX =
                    e == 0 ? 0 : (down ? before[mid + diagonal + 1] : before[mid + diagonal - 1] + 1);
                const qsizetype startY = startX - diagonal;
                while (x > startX && y > startY) {
                    --x;
                    --y;
                    pairs.append({x, y});
                }
                if (e > 0) {
                    x = down ? startX : startX - 1;
                    y = down ? startY - 1 : startY;
                }
            }
            std::reverse(pairs.begin(), pairs.end());
            return pairs;
        }
    }
    return std::nullopt;
}

}  // namespace

bool sameBlock(const MarkdownBlock &a, const MarkdownBlock &b)
{
    return a.kind == b.kind && a.content == b.content;
}

QList<qsizetype> matchBlocks(const QList<MarkdownBlock> &old, const QList<MarkdownBlock> &now, qsizetype first)
{
    QList<qsizetype> from(now.size(), -1);
    for (qsizetype row = 0; row < first; ++row)
        from[row] = row;
    // Alike at both ends.
    qsizetype head = first;
    while (head < old.size() && head < now.size() && sameBlock(old[head], now[head])) {
        from[head] = head;
        ++head;
    }
    qsizetype oldEnd = old.size();
    qsizetype newEnd = now.size();
    while (oldEnd > head && newEnd > head && sameBlock(old[oldEnd - 1], now[newEnd - 1]))
        from[--newEnd] = --oldEnd;
    // Between them: the alike blocks, then blocks of a kind within each gap.
    const auto byKind = [&](qsizetype oldFrom, qsizetype oldTo, qsizetype newFrom, qsizetype newTo) {
        const auto pairs = commonBlocks(
            oldTo - oldFrom, newTo - newFrom,
            [&](qsizetype i, qsizetype j) { return old[oldFrom + i].kind.index() == now[newFrom + j].kind.index(); },
            kMostEdits);
        if (pairs) {
            for (const auto &[i, j] : *pairs)
                from[newFrom + j] = oldFrom + i;
        } else {
            for (qsizetype i = 0; i < std::min(oldTo - oldFrom, newTo - newFrom); ++i)
                from[newFrom + i] = oldFrom + i;
        }
    };
    const auto alike = commonBlocks(
        oldEnd - head, newEnd - head, [&](qsizetype i, qsizetype j) { return sameBlock(old[head + i], now[head + j]); },
        kMostEdits);
    qsizetype oldAt = head;
    qsizetype newAt = head;
    if (alike) {
        for (const auto &[i, j] : *alike) {
            byKind(oldAt, head + i, newAt, head + j);
            from[head + j] = head + i;
            oldAt = head + i + 1;
            newAt = head + j + 1;
        }
    }
    byKind(oldAt, oldEnd, newAt, newEnd);
    return from;
}

}  // namespace blockmatch
