/*
 * Writes the recent-items file as a JSON object keyed "0", "1", … in the order of paths.
 */
#include "support/recentfile.h"

#include "prefs/ow_sandbox_kit.h"
#include "prefs/owrecentitems.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace testsupport {

void writeRecentFile(const QStringList &paths)
{
    // QVERIFY returns from this function on failure, so nothing is written in that case.
    QVERIFY(QDir().mkpath(OW_Sandbox_Kit::appSupport()));
    QJsonObject object;
    for (const QString &path : paths)
        object.insert(QString::number(object.size()), path);
    QFile file(OWRecentItems::recentItemsFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(object).toJson());
}

} // namespace testsupport
