#pragma once

namespace texts {

// Loads Qt's own translations (the open dialog, the context menus of text fields, standard buttons)
// for the current interface language, so that they speak the language of the program's own texts.
// Needs an application object. Returns false when nothing was loaded: English needs nothing, and a
// system without the translations keeps Qt's English.
bool installQtTranslations();

} // namespace texts
