#include "TarvuApplication.h"

#include <QApplication>

namespace tarvu {

int runTarvu(int argc, char** argv) {
    QApplication app(argc, argv);
    return 0;
}

} // namespace tarvu
