#include "app/themes.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace calimor {
namespace {

const char* const kLunaBlue = "Luna Blue";
const char* const kLight = "Office Light";
const char* const kDark = "Dark";

QPalette lunaBlue() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0xd6, 0xe3, 0xf5));
    p.setColor(QPalette::WindowText, QColor(0x10, 0x20, 0x40));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xe8, 0xf0, 0xfb));
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Button, QColor(0xc4, 0xd7, 0xf2));
    p.setColor(QPalette::ButtonText, QColor(0x10, 0x20, 0x40));
    p.setColor(QPalette::Highlight, QColor(0x31, 0x6a, 0xc5));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Mid, QColor(0x4a, 0x7a, 0xc8));
    p.setColor(QPalette::Light, QColor(0xf4, 0xf8, 0xff));
    p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xe1));
    p.setColor(QPalette::ToolTipText, Qt::black);
    // Disabled commands and controls greyed out, as the other themes show them.
    const QColor greyed(0x8d, 0x99, 0xae);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, greyed);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0xa9, 0xbc, 0xdc));
    return p;
}

QPalette dark() {
    QPalette p;
    const QColor window(0x2d, 0x2d, 0x30);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::Button, QColor(0x3c, 0x3c, 0x40));
    p.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Highlight, QColor(0x26, 0x4f, 0x78));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x5a));
    p.setColor(QPalette::Light, QColor(0xf0, 0xf0, 0xf0));
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, QColor(0xe6, 0xe6, 0xe6));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return p;
}

}  // namespace

QStringList Themes::names() { return {kLunaBlue, kLight, kDark}; }

QString Themes::defaultName() { return kLunaBlue; }

bool Themes::apply(const QString& name) {
    if (!names().contains(name)) return false;
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    if (name == kLunaBlue)
        QApplication::setPalette(lunaBlue());
    else if (name == kDark)
        QApplication::setPalette(dark());
    else
        QApplication::setPalette(QApplication::style()->standardPalette());
    return true;
}

}  // namespace calimor
