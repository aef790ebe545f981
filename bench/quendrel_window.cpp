// The Quendrel window started the way the program starts it, shown until its
// first frame.

#include "FirstFrame.h"

#include "Unit1.h"
#include "platform/ApplicationSetup.h"

#include <QApplication>

#include <csignal>

int main(int argc, char *argv[]) {
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication application(argc, argv);
    quendrel::platform::PrepareApplication(application);
    quendrel::TForm1 Form1;
    return quendrel::bench::ShowUntilFirstFrame(application, Form1);
}
