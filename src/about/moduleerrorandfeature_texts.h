#pragma once
// Interface texts of the support requests, looked up under "ModuleErrorAndFeature.<name>".
#include <QString>

namespace ModuleErrorAndFeature {
QString langAppQuestion(const QString &language = QString());
}
