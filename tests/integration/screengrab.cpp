// Saves a picture of the whole X screen named by DISPLAY as a PNG file:
//   corvane_screengrab FILE
// so that a test of the desktop program can keep and inspect what a person
// would see.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvane_screengrab FILE\n");
        return 2;
    }
    QGuiApplication application(argc, argv);
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || !screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "corvane_screengrab: cannot grab the screen into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
