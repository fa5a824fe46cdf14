#include "prefs/owrecentitems.h"

#include "app/documents.h"
#include "flags/pictures.h"
#include "platform/bundles.h"
#include "platform/dialogs.h"
#include "platform/recentdocuments.h"
#include "prefs/ow_sandbox_kit.h"
#include "texts/modulelanguage.h"
#include "ui/guard.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QJsonObject>
#include <QMenu>

#include <algorithm>
#include <exception>

namespace {

const QString kFileName = QStringLiteral("OWRecentItems.json");

// Every submenu installed so far.
QList<QPointer<QMenu>> &installed()
{
    static QList<QPointer<QMenu>> menus;
    return menus;
}

std::function<void(const QString &)> &documentOpener()
{
    static std::function<void(const QString &)> opener;
    return opener;
}

// The installed submenus still shown somewhere: a menu that was deleted or taken out of its parent
// (a contextual menu cleared for its next opening) is let go.
QList<QMenu *> liveCopies()
{
    auto &menus = installed();
    menus.removeIf([](const QPointer<QMenu> &menu) {
        return !menu || menu->menuAction()->associatedObjects().isEmpty();
    });
    QList<QMenu *> live;
    for (const QPointer<QMenu> &menu : menus)
        live << menu.data();
    return live;
}

bool isPlainDecimal(const QString &key)
{
    if (key.isEmpty() || (key.size() > 1 && key.front() == QLatin1Char('0')))
        return false;
    return std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

bool isUsablePath(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) && !path.contains(QChar(0));
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent escapes to bytes, read as UTF-8. A "%" without two hex digits stays as it is; bytes that are
// no UTF-8 become U+FFFD. "+" is no escape.
QString decodeComponent(const QString &text)
{
    if (!text.contains(QLatin1Char('%')))
        return text;
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size() && hexValue(in[i + 1]) >= 0 && hexValue(in[i + 2]) >= 0) {
            out += char(hexValue(in[i + 1]) * 16 + hexValue(in[i + 2]));
            i += 2;
        } else {
            out += in[i];
        }
    }
    return QString::fromUtf8(out);
}

// Control characters and line breaks would garble a menu line (a tab even splits it into a shortcut
// column); they show as U+FFFD.
QString withoutControls(QString text)
{
    for (QChar &c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            c = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

QString fileNameOf(const QString &path)
{
    const QString separator = OW_Sandbox_Kit::pathSeperator();
    const QStringList fields = path.split(separator);
    if (fields.size() >= 2 && path.endsWith(separator, Qt::CaseInsensitive))
        return fields.at(fields.size() - 2);
    return fields.constLast();
}

// The file's icon as the desktop shows it, at 16 and at 32 pixels in one icon.
QIcon entryIcon(const QString &path)
{
    QIcon icon;
    try {
        for (int pixels : {16, 32}) {
            const QPixmap pixmap = platform::bundles().fileIcon(path, pixels);
            if (!pixmap.isNull())
                icon.addPixmap(pixmap);
        }
    } catch (const std::exception &e) {
        qWarning("recent applications: no icon for %s: %s", qPrintable(path), e.what());
    }
    return icon;
}

QAction *separatorOf(const QMenu *menu)
{
    const auto actions = menu->actions();
    for (QAction *action : actions)
        if (action->isSeparator() && !qobject_cast<OWRecentItems *>(action))
            return action;
    return nullptr;
}

} // namespace

OWRecentItems::OWRecentItems(QObject *parent) : QAction(parent)
{
    connect(this, &QAction::triggered, this,
            [this] { ui::guarded("recent applications", [this] { Event_MenuItemSelected(); }); });
}

OWRecentItems::OWRecentItems(const QString &text, QObject *parent) : OWRecentItems(parent)
{
    setText(text);
}

QString OWRecentItems::path() const
{
    return data().toString();
}

void OWRecentItems::setPath(const QString &path)
{
    setData(path);
}

bool OWRecentItems::hasPath() const
{
    return data().isValid();
}

QString OWRecentItems::fileName() const
{
    return fileNameOf(path());
}

QString OWRecentItems::displayText(const QString &fileName, bool showExtension)
{
    QString name = fileName;
    if (!showExtension) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            name.truncate(dot);
    }
    name = withoutControls(decodeComponent(name));
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return name;
}

QString OWRecentItems::shownText(const QString &menuText)
{
    QString text = menuText;
    text.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return text;
}

void OWRecentItems::updateDisplayName(bool showExtension)
{
    setText(displayText(fileName(), showExtension));
}

bool OWRecentItems::isEntry(const QAction *action)
{
    const auto *item = qobject_cast<const OWRecentItems *>(action);
    return item && item->hasPath();
}

bool OWRecentItems::isClearItem(const QAction *action)
{
    const auto *item = qobject_cast<const OWRecentItems *>(action);
    return item && !item->hasPath();
}

QList<OWRecentItems *> OWRecentItems::entries(const QMenu *menu)
{
    QList<OWRecentItems *> list;
    if (!menu)
        return list;
    const auto actions = menu->actions();
    for (QAction *action : actions)
        if (isEntry(action))
            list << static_cast<OWRecentItems *>(action);
    return list;
}

QMenu *OWRecentItems::myMenu()
{
    const QList<QMenu *> live = liveCopies();
    return live.isEmpty() ? nullptr : live.constLast();
}

QString OWRecentItems::recentItemsFile()
{
    const QString folder = OW_Sandbox_Kit::appSupport();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + kFileName;
}

QStringList OWRecentItems::pathsFromJson(const QJsonValue &content)
{
    if (!content.isObject())
        return {};
    const QJsonObject object = content.toObject();
    QList<std::pair<QString, QString>> members;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!isPlainDecimal(it.key()) || !it.value().isString())
            continue;
        const QString path = it.value().toString();
        if (isUsablePath(path))
            members.append({it.key(), path});
    }
    // Plain decimals order numerically by length first, then by their digits.
    std::sort(members.begin(), members.end(), [](const auto &a, const auto &b) {
        return a.first.size() != b.first.size() ? a.first.size() < b.first.size() : a.first < b.first;
    });
    QStringList paths;
    paths.reserve(members.size());
    for (const auto &member : members)
        paths << member.second;
    return paths;
}

void OWRecentItems::insertEntry(QMenu *menu, const QString &path)
{
    auto *entry = new OWRecentItems(menu);
    entry->setPath(path);
    const auto actions = menu->actions();
    menu->insertAction(actions.isEmpty() ? nullptr : actions.constFirst(), entry);
    entry->setIcon(entryIcon(path));
    entry->updateDisplayName(false);
}

void OWRecentItems::updateSeparator(QMenu *menu)
{
    if (QAction *separator = separatorOf(menu))
        separator->setVisible(!entries(menu).isEmpty());
}

void OWRecentItems::refreshEnabling(QMenu *menu)
{
    if (!menu)
        return;
    const auto actions = menu->actions();
    for (QAction *action : actions)
        if (auto *item = qobject_cast<OWRecentItems *>(action))
            item->Event_MenuBarSelected();
}

void OWRecentItems::InstallRecentMenu(QMenu *parent, int index)
{
    if (!parent)
        return;
    auto *menu = new QMenu(ModuleLanguage::langOpenRecent(), parent);
    menu->setIcon(toIcon(Pictures::Apps16()));
    const auto siblings = parent->actions();
    parent->insertMenu(index < siblings.size() ? siblings.at(std::max(index, 0)) : nullptr, menu);
    installed().append(menu);

    QStringList paths;
    const QString folder = OW_Sandbox_Kit::appSupport();
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        if (const auto content = OW_Sandbox_Kit::JSONItemFromFile(folder + QLatin1Char('/') + kFileName))
            paths = pathsFromJson(*content);
    for (const QString &path : std::as_const(paths)) {
        auto *entry = new OWRecentItems(menu);
        entry->setPath(path);
        menu->addAction(entry);
        entry->updateDisplayName(false);
        entry->setIcon(entryIcon(path));
    }

    auto *separator = new QAction(menu);
    separator->setText(QStringLiteral("-"));
    separator->setSeparator(true);
    menu->addAction(separator);

    auto *clear = new OWRecentItems(ModuleLanguage::langClearMenu(), menu);
    clear->setIcon(toIcon(Pictures::Delete16()));
    menu->addAction(clear);

    updateSeparator(menu);
    displayExtensions(menu);

    // The moment before the menu shows stands for the menu bar's selection.
    const auto refresh = [menu] { ui::guarded("recent applications", [menu] { refreshEnabling(menu); }); };
    connect(menu, &QMenu::aboutToShow, menu, refresh);
    connect(parent, &QMenu::aboutToShow, menu, refresh);
    refreshEnabling(menu);
}

void OWRecentItems::addToRecentMenu(const QString &file)
{
    QMenu *shared = myMenu();
    if (!shared || file.isEmpty() || file.contains(QChar(0)))
        return;
    // Only absolute paths survive a restart.
    const QString path = file.startsWith(QLatin1Char('/')) ? file : QFileInfo(file).absoluteFilePath();
    const auto listed = entries(shared);
    for (const OWRecentItems *entry : listed)
        if (entry->path().compare(path, Qt::CaseInsensitive) == 0)
            return;

    platform::recentDocuments().noteNewRecentDocument(path);
    // Every installed copy shows the same list, so the file menu never lags behind the contextual one.
    const auto copies = liveCopies();
    for (QMenu *menu : copies) {
        insertEntry(menu, path);
        updateSeparator(menu);
        refreshEnabling(menu);
    }
    saveMenu();
}

void OWRecentItems::clearMenu()
{
    platform::recentDocuments().clearRecentDocuments();
    const auto copies = liveCopies();
    for (QMenu *menu : copies) {
        const auto listed = entries(menu);
        for (OWRecentItems *entry : listed) {
            menu->removeAction(entry);
            // Later: the clear item's own activation may still be on the stack.
            entry->deleteLater();
        }
        updateSeparator(menu);
        refreshEnabling(menu);
    }
    saveMenu();
}

void OWRecentItems::saveMenu()
{
    const QString folder = OW_Sandbox_Kit::appSupport();
    if (folder.isEmpty())
        return;
    // The data folder itself may be missing on a fresh account; XDG says to create it.
    if (!QDir().mkpath(folder))
        return;
    QJsonObject object;
    const auto listed = entries(myMenu());
    for (const OWRecentItems *entry : listed)
        object.insert(QString::number(object.size()), entry->path());
    OW_Sandbox_Kit::writeToFile(object, folder + QLatin1Char('/') + kFileName);
}

void OWRecentItems::displayExtensions()
{
    displayExtensions(myMenu());
}

void OWRecentItems::displayExtensions(QMenu *menu)
{
    if (!menu)
        return;
    // Only entries take part: the separator and "Clear Menu" never change their text.
    QHash<QString, OWRecentItems *> byText;
    const auto listed = entries(menu);
    for (OWRecentItems *entry : listed) {
        if (OWRecentItems *earlier = byText.value(entry->text().toCaseFolded())) {
            earlier->updateDisplayName(true);
            entry->updateDisplayName(true);
        }
        byText.insert(entry->text().toCaseFolded(), entry);
    }
}

void OWRecentItems::Event_MenuBarSelected()
{
    if (isClearItem(this))
        setEnabled(!entries(qobject_cast<QMenu *>(parent())).isEmpty());
    else
        setEnabled(true);
}

bool OWRecentItems::Event_MenuItemSelected()
{
    if (hasPath()) {
        const QString file = path();
        if (isUsablePath(file) && QFileInfo::exists(file)) {
            if (documentOpener())
                documentOpener()(file);
            else
                app::openDocument(file);
        } else {
            QString message = ModuleLanguage::langUnableToOpenFile();
            const qsizetype at = message.indexOf(QStringLiteral("##"));
            if (at >= 0)
                message.replace(at, 2, shownText(text()));
            platform::message(message);
        }
    } else if (isClearItem(this)) {
        clearMenu();
    }
    return false;
}

void OWRecentItems::setDocumentOpenerForTest(std::function<void(const QString &)> opener)
{
    documentOpener() = std::move(opener);
}
