#pragma once

#include <QString>
#include <QStringList>

namespace calimor {

// The look of the program: a Qt style with a palette. The theme bar and View > Themes offer
// every theme by name.
class Themes {
public:
    static QStringList names();
    static QString defaultName();  // used on a first run
    // Applies the theme to the whole application; false for an unknown name.
    static bool apply(const QString& name);
};

}  // namespace calimor
