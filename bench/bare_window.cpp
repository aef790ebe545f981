// The toolkit's floor for start-up and memory: an empty Qt window of the
// Quendrel window's size, shown until its first frame.

#include "FirstFrame.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(447, 244);
    return quendrel::bench::ShowUntilFirstFrame(application, window);
}
