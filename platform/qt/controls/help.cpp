// The help viewer: the pages of a help collection of the toolkit's help framework, with its
// contents, its index and its full-text search beside the page shown.
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpFilterEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QLineEdit>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/qt/controls/families.h"

namespace qtui::renderers {

namespace {

// The shipped collection may lie where the clerk cannot write, and the search index is kept
// beside the collection. So the viewer works on a collection of its own in the user's cache
// folder that registers the shipped documentation files; its folder is named after those files
// and their times, so that a new build of the pages gets a fresh collection and index.
QString workingCollection(const QString& shipped) {
    QStringList files;
    {
        QHelpEngineCore source(shipped);
        source.setReadOnly(true);
        if (!source.setupData()) return {};
        const QDir base = QFileInfo(shipped).absoluteDir();
        for (const QString& ns : source.registeredDocumentations())
            files << QFileInfo(base, source.documentationFileName(ns)).absoluteFilePath();
    }
    QCryptographicHash key(QCryptographicHash::Sha1);
    for (const QString& f : files) {
        const QFileInfo info(f);
        key.addData(f.toUtf8());
        key.addData(QByteArray::number(info.lastModified().toMSecsSinceEpoch()));
        key.addData(QByteArray::number(info.size()));
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/" +
                           QFileInfo(shipped).completeBaseName() + "-help-" + key.result().toHex().left(12);
    QDir().mkpath(folder);
    const QString collection = folder + "/" + QFileInfo(shipped).fileName();
    // A collection left unusable (a run stopped while making it) is made anew, once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool whole = false;
        {
            QHelpEngineCore working(collection);
            working.setReadOnly(false);
            if (working.setupData()) {
                whole = true;
                for (const QString& f : files) {
                    if (working.registeredDocumentations().contains(QHelpEngineCore::namespaceName(f))) continue;
                    whole = working.registerDocumentation(f) && whole;
                }
            }
        }
        if (whole) return collection;
        QFile::remove(collection);
    }
    return {};
}

// A page browser that reads the pages (and their pictures) out of the help collection.
class HelpBrowser : public QTextBrowser {
public:
    HelpBrowser(QHelpEngine* engine, QWidget* parent) : QTextBrowser(parent), engine_(engine) {}

    QVariant loadResource(int type, const QUrl& name) override {
        if (name.scheme() == QLatin1String("qthelp")) return engine_->fileData(name);
        return QTextBrowser::loadResource(type, name);
    }

private:
    QHelpEngine* engine_;
};

class HelpPanel : public QSplitter {
public:
    HelpPanel(const QString& shipped, QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
        setObjectName(QStringLiteral("helpPanel"));
        const QString collection = shipped.isEmpty() ? QString() : workingCollection(shipped);
        engine_ = new QHelpEngine(collection, this);
        engine_->setReadOnly(false);  // its own collection, which keeps the search index's state
        engine_->setUsesFilterEngine(true);
        engine_->setupData();

        tabs_ = new QTabWidget(this);
        tabs_->setObjectName(QStringLiteral("helpTabs"));
        tabs_->addTab(engine_->contentWidget(), QString::fromUtf8("Contenido"));
        tabs_->addTab(engine_->indexWidget(), QString::fromUtf8("Índice"));
        auto* searchPage = new QWidget;
        auto* layout = new QVBoxLayout(searchPage);
        QHelpSearchEngine* finder = engine_->searchEngine();
        layout->addWidget(finder->queryWidget());
        layout->addWidget(finder->resultWidget(), 1);
        tabs_->addTab(searchPage, QString::fromUtf8("Buscar"));

        browser_ = new HelpBrowser(engine_, this);
        browser_->setObjectName(QStringLiteral("helpPage"));
        setStretchFactor(0, 1);
        setStretchFactor(1, 3);

        connect(engine_->contentWidget(), &QHelpContentWidget::linkActivated, browser_,
                [this](const QUrl& url) { browser_->setSource(url); });
        connect(engine_->indexWidget(), &QHelpIndexWidget::documentActivated, browser_,
                [this](const QHelpLink& link, const QString&) { browser_->setSource(link.url); });
        connect(engine_->indexWidget(), &QHelpIndexWidget::documentsActivated, browser_,
                [this](const QList<QHelpLink>& links, const QString&) {
                    if (!links.isEmpty()) browser_->setSource(links.first().url);
                });
        connect(finder->resultWidget(), &QHelpSearchResultWidget::requestShowLink, browser_,
                [this](const QUrl& url) { browser_->setSource(url); });
        // A search asked for while the index is being made runs once it is made.
        connect(finder->queryWidget(), &QHelpSearchQueryWidget::search, this, [this] { runSearch(); });
        connect(finder, &QHelpSearchEngine::indexingStarted, this, [this] { indexing_ = true; });
        connect(finder, &QHelpSearchEngine::indexingFinished, this, [this] {
            indexing_ = false;
            if (searchWaiting_) runSearch();
        });
        // The contents are read in a thread of the engine's; the page follows once they are.
        connect(engine_->contentModel(), &QHelpContentModel::contentsCreated, this, [this] {
            engine_->contentWidget()->expandToDepth(0);
            if (!page_.isEmpty()) showPage(page_);
        });
        indexing_ = true;
        finder->reindexDocumentation();
    }

    void showPage(const QString& page) {
        page_ = page;
        const QUrl url = find(page);
        if (url.isValid()) {
            browser_->setSource(url);
            const QModelIndex at = engine_->contentWidget()->indexOf(url);
            if (at.isValid()) engine_->contentWidget()->setCurrentIndex(at);
        }
    }

    void showPane(int pane) {
        if (pane < 1 || pane > tabs_->count()) return;
        tabs_->setCurrentIndex(pane - 1);
        if (pane == 3) {
            if (auto* input = engine_->searchEngine()->queryWidget()->findChild<QLineEdit*>()) input->setFocus();
        }
    }

private:
    // The page's address in the collection: the file of that name in any of its documents.
    QUrl find(const QString& page) const {
        if (page.contains(QLatin1String("://"))) return QUrl(page);
        const QString tail = "/" + page;
        for (const QString& ns : engine_->registeredDocumentations())
            for (const QUrl& url : engine_->files(ns, QString(), QStringLiteral("html")))
                if (url.path().endsWith(tail) || url.path() == page) return url;
        return {};
    }

    void runSearch() {
        QHelpSearchEngine* finder = engine_->searchEngine();
        if (indexing_) {
            searchWaiting_ = true;
            return;
        }
        searchWaiting_ = false;
        finder->search(finder->queryWidget()->searchInput());
    }

    QHelpEngine* engine_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    HelpBrowser* browser_ = nullptr;
    QString page_;
    bool indexing_ = false;
    bool searchWaiting_ = false;
};

QWidget* createHelp(const ui::ControlView& c, RenderHost& host) {
    return new HelpPanel(QString::fromStdString(c.value), host.content());
}

void applyHelp(QWidget* w, const ui::ControlView& c, const ControlChange& change, RenderHost&) {
    auto* panel = dynamic_cast<HelpPanel*>(w);
    if (!panel) return;
    if (change.selection) panel->showPane(c.choice);
    if (change.text) panel->showPage(toQt(c.text));
}

}  // namespace

const ControlRenderer help{createHelp, applyHelp};

}  // namespace qtui::renderers
