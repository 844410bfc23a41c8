#pragma once

// The vault's listing, browsed: the decisions behind VaultView and its rows.
// The documents left by the kind, matter and title filters (a filter model
// over the vault's list that follows its row edits, and changes by row edits
// when a filter changes), which of the four contents shows, the matter menu's
// label, and each row's kind label, status pill, source pill and date. The
// views only place what this says.

#include "keyedfiltermodel.h"
#include "kit.h"
#include "matterstore.h"
#include "records.h"
#include "vaultstore.h"

#include <QAbstractListModel>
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

// The vault's documents that the filters let through, in the vault's order,
// with what each row shows as roles: the one filter model over the vault's
// list (keyedfiltermodel.h), so the vault's row edits become row edits here and
// a new filter removes and inserts only the rows it changes.
class VaultRows : public KeyedFilterModel<VaultDocument> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by VaultBrowser")

public:
    // Which documents the kind filter lets through.
    enum class Kind { All, Uploads, Artifacts };
    Q_ENUM(Kind)

    // What the filters let through: a kind, a matter (none: every matter) and
    // a search of the titles, in any letter case (trimmed; empty: every title).
    struct Filter {
        Kind kind = Kind::All;
        std::optional<QString> matterId;
        QString needle;
        bool accepts(const VaultDocument &document) const;
        // Whether it holds any document back: false for every kind, every
        // matter and no search, when no document need be read to pass.
        bool narrows() const { return kind != Kind::All || matterId || !needle.isEmpty(); }
        bool operator==(const Filter &) const = default;
    };

    enum Role {
        DocumentIdRole = Qt::UserRole + 1,  // its id
        TitleRole,                          // its title
        KindRole,                           // the kind tile's label: "PDF", "DOC" …
        DateRole,                           // "7 Mar 2025"
        StatusTextRole,                     // the status pill's text; empty for none
        StatusToneRole,                     // and its tone
        SourceTextRole,                     // the source pill's text: "Upload" or "Artifact"
        SourceToneRole,                     // and its tone
        ArtifactRole,                       // whether the app made it (the tile's colour)
        DownloadOnlyReasonRole,             // why it can only be downloaded; empty when it can be previewed
        DescriptionRole,                    // what the screen reader hears after the title
    };

    explicit VaultRows(QObject *parent = nullptr);

    // The vault whose documents are filtered; none for nothing.
    void setVault(VaultStore *vault);
    void setFilter(Filter filter);

    // The document of a row; null when there is none.
    const VaultDocument *documentAt(int row) const { return valueAt(row); }

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    Filter m_filter;
};

class VaultBrowser : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(VaultStore *vault READ vault WRITE setVault NOTIFY vaultChanged)
    Q_PROPERTY(MatterStore *matters READ matters WRITE setMatters NOTIFY mattersChanged)
    // The kind filter.
    Q_PROPERTY(VaultRows::Kind filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    // The chosen matter's id; empty for every matter.
    Q_PROPERTY(QString matterFilter READ matterFilter WRITE setMatterFilter NOTIFY matterFilterChanged)
    // The documents left by the filters.
    Q_PROPERTY(VaultRows *filtered READ rows CONSTANT)
    Q_PROPERTY(Content content READ content NOTIFY contentChanged)
    Q_PROPERTY(QString matterFilterLabel READ matterFilterLabel NOTIFY matterFilterLabelChanged)
    // The "Search documents…" result line when nothing matches the search.
    Q_PROPERTY(QString searchEmptyText READ searchEmptyText NOTIFY searchChanged)
    // The line of help under an empty list; it names the kind and matter
    // filters that narrowed a search or a list to nothing.
    Q_PROPERTY(QString emptyDescription READ emptyDescription NOTIFY emptyTextChanged)
    // The empty state's button that clears those filters: "Clear filter",
    // "Clear filters", or empty while no kind or matter filter is on.
    Q_PROPERTY(QString clearFiltersTitle READ clearFiltersTitle NOTIFY emptyTextChanged)

public:
    using Kind = VaultRows::Kind;
    // Waiting: no load has ended yet; LoadFailed: the list could not load (it
    // is not known to be empty), which the screen says with Retry.
    enum class Content { List, SearchEmpty, NoMatches, NoDocuments, Waiting, LoadFailed };
    Q_ENUM(Content)
    // What a row's buttons do.
    enum class RowAction { Preview, Download, Delete };
    Q_ENUM(RowAction)

    explicit VaultBrowser(QObject *parent = nullptr);

    VaultStore *vault() const { return m_vault; }
    void setVault(VaultStore *vault);
    MatterStore *matters() const { return m_matters; }
    void setMatters(MatterStore *matters);
    Kind filter() const { return m_filter; }
    void setFilter(Kind filter);
    const QString &search() const { return m_search; }
    void setSearch(const QString &search);
    QString matterFilter() const { return m_matterFilter.value_or(QString()); }
    void setMatterFilter(const QString &id);
    VaultRows *rows() { return &m_rows; }
    Content content() const;
    QString matterFilterLabel() const;
    QString searchEmptyText() const;
    QString emptyDescription() const;
    QString clearFiltersTitle() const;
    // Back to every kind and every matter; the search stays.
    Q_INVOKABLE void clearFilters();

    // The rules, on plain values.
    // `list`: Kit::listBody() of the vault's documents.
    static Content contentFor(qsizetype filteredCount, const QString &search, qsizetype documentCount,
                              Kit::ListBody list = Kit::Empty);
    static QString matterFilterLabel(const std::optional<QString> &matterId, const QList<Matter> &matters);
    // `matterLabel`: the chosen matter as the matter menu names it; none for every matter.
    static QString emptyDescription(Content content, Kind kind, const std::optional<QString> &matterLabel);
    static QString clearFiltersTitle(Kind kind, bool matterChosen);

    // A row's texts and looks.
    static QString kindLabel(const std::optional<QString> &mimeType, const QString &fileName);
    static QString statusLabel(const QString &status);
    static VaultPill statusPill(const QString &status);
    static VaultPill sourcePill(const QString &source);
    // "7 Mar 2025", in the system's time zone; English month names whatever the locale.
    static QString dateText(const QDateTime &moment);
    Q_INVOKABLE static QString deleteTitle(const QString &title);
    // What the screen reader hears after a row's title: "PDF, 7 Mar 2025,
    // Ready, Upload", then why it is download only, when it is.
    static QString accessibleDescription(const VaultDocument &document);

    // A row's button: preview and download go to the vault, delete asks the view
    // for its confirmation first.
    void act(RowAction action, const VaultDocument &document);
    // The same for the listed document `documentId`; nothing when it is not listed.
    Q_INVOKABLE void act(VaultBrowser::RowAction action, const QString &documentId);

    // For the views.
    Q_INVOKABLE void start();
    Q_INVOKABLE void retry();

Q_SIGNALS:
    void vaultChanged();
    void mattersChanged();
    void filterChanged();
    void searchChanged();
    void matterFilterChanged();
    void contentChanged();
    void matterFilterLabelChanged();
    void emptyTextChanged();
    // A row's Delete: the view confirms, then deletes through the vault.
    void deleteRequested(const QString &documentId, const QString &title);

private:
    void applyFilter();

    QPointer<VaultStore> m_vault;
    QPointer<MatterStore> m_matters;
    QMetaObject::Connection m_vaultConnection;
    QMetaObject::Connection m_listStateConnection;
    QMetaObject::Connection m_mattersConnection;
    Kind m_filter = Kind::All;
    QString m_search;
    std::optional<QString> m_matterFilter;
    VaultRows m_rows;
};
