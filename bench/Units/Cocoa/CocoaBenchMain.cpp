// Measuring text needs a GUI application.
#include "bench/GuiBenchMain.h"

#include <QGuiApplication>

int main(int argc, char** argv)
{
    return runGuiBenchmarks<QGuiApplication>(argc, argv);
}
