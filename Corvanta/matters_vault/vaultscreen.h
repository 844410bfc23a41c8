#pragma once

// The vault screen's decisions, for VaultView and DocumentRow: the documents
// left by the kind, matter and title filters, which of the four contents
// shows, the matter menu's label, and each row's kind label, status pill,
// source pill and date. The views only place what this says.

#include "matterstore.h"
#include "records.h"
#include "vaultstore.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

#include <optional>

// A status or source pill: its text and its tone, one of "success", "accent",
// "danger", "highlight" or "neutral" (the view takes the tone's colours from
// the palette, so they follow the appearance).
struct VaultPill {
    Q_GADGET
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(QString tone MEMBER tone CONSTANT)
public:
    QString text;
    QString tone;
    bool operator==(const VaultPill &) const = default;
};

class VaultScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(VaultStore *vault READ vault WRITE setVault NOTIFY vaultChanged)
    Q_PROPERTY(MatterStore *matters READ matters WRITE setMatters NOTIFY mattersChanged)
    // The kind filter: 0 all, 1 uploads, 2 artifacts.
    Q_PROPERTY(int filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    // The chosen matter's id; empty for every matter.
    Q_PROPERTY(QString matterFilter READ matterFilter WRITE setMatterFilter NOTIFY matterFilterChanged)
    // [VaultDocument] left by the filters.
    Q_PROPERTY(QVariantList filtered READ filteredValue NOTIFY filteredChanged)
    Q_PROPERTY(Content content READ content NOTIFY filteredChanged)
    Q_PROPERTY(QString matterFilterLabel READ matterFilterLabel NOTIFY matterFilterLabelChanged)
    // The "Search documents…" result line when nothing matches the search.
    Q_PROPERTY(QString searchEmptyText READ searchEmptyText NOTIFY searchChanged)

public:
    enum class Kind { All, Uploads, Artifacts };
    Q_ENUM(Kind)
    enum class Content { List, SearchEmpty, NoMatches, NoDocuments };
    Q_ENUM(Content)

    explicit VaultScreen(QObject *parent = nullptr);

    VaultStore *vault() const { return m_vault; }
    void setVault(VaultStore *vault);
    MatterStore *matters() const { return m_matters; }
    void setMatters(MatterStore *matters);
    int filter() const { return int(m_filter); }
    void setFilter(int filter);
    const QString &search() const { return m_search; }
    void setSearch(const QString &search);
    QString matterFilter() const { return m_matterFilter.value_or(QString()); }
    void setMatterFilter(const QString &id);
    Content content() const;
    QString matterFilterLabel() const;
    QString searchEmptyText() const;

    // The rules, on plain values.
    static QList<VaultDocument> filtered(const QList<VaultDocument> &documents, Kind kind,
                                         const std::optional<QString> &matterId, const QString &search);
    static Content contentFor(qsizetype filteredCount, const QString &search, qsizetype documentCount);
    static QString matterFilterLabel(const std::optional<QString> &matterId, const QList<Matter> &matters);

    // A row's texts and looks.
    Q_INVOKABLE static QString kindLabel(const QVariant &document);
    static QString kindLabel(const std::optional<QString> &mimeType, const QString &fileName);
    Q_INVOKABLE static QString statusLabel(const QString &status);
    Q_INVOKABLE static VaultPill statusPill(const QString &status);
    Q_INVOKABLE static VaultPill sourcePill(const QString &source);
    // "7 Mar 2025", in the system's time zone; English month names whatever the locale.
    Q_INVOKABLE static QString dateText(const QDateTime &moment);
    Q_INVOKABLE static bool canPreview(const QVariant &document);
    Q_INVOKABLE static QString downloadOnlyReason(const QVariant &document);
    Q_INVOKABLE static QString deleteTitle(const QString &title);

    // For the views.
    Q_INVOKABLE void start();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void dismissError();

Q_SIGNALS:
    void vaultChanged();
    void mattersChanged();
    void filterChanged();
    void searchChanged();
    void matterFilterChanged();
    void filteredChanged();
    void matterFilterLabelChanged();

private:
    void recompute();
    QVariantList filteredValue() const;

    QPointer<VaultStore> m_vault;
    QPointer<MatterStore> m_matters;
    QMetaObject::Connection m_vaultConnection;
    QMetaObject::Connection m_mattersConnection;
    Kind m_filter = Kind::All;
    QString m_search;
    std::optional<QString> m_matterFilter;
    QList<VaultDocument> m_filtered;
};
