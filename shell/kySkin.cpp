// The host library "kySkin": gives dialogs the host's look (face colour and interface font).

#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

// Changes copies of the dialog's palette and font and sets them back, so roles and attributes not
// named here keep their values.
extern "C" __attribute__((visibility("default"))) void SkinDialogForm(QWidget* dialog, int option)
{
    Q_UNUSED(option);
    if (!dialog)
        return;
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, QColor(240, 240, 240));
    palette.setColor(QPalette::Button, QColor(240, 240, 240));
    dialog->setPalette(palette);
    // Without this a child widget would not paint the Window colour itself.
    dialog->setAutoFillBackground(true);

    QFont font = dialog->font();
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC")});
    // A font sized in pixels reports -1 here and gets 9 points instead.
    if (font.pointSize() <= 0)
        font.setPointSize(9);
    dialog->setFont(font);
}
