#include "Unit1.h"

#include "platform/ApplicationSetup.h"
#include "platform/ErrorReport.h"

#include <QApplication>

#include <csignal>
#include <exception>
#include <memory>

int main(int argc, char *argv[]) {
    // A route export that hits a file-size limit must fail with an error the
    // window reports, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);

    QApplication application(argc, argv);
    quendrel::platform::PrepareApplication(application);
    std::unique_ptr<quendrel::TForm1> Form1;
    try {
        Form1 = std::make_unique<quendrel::TForm1>();
    } catch (const std::exception &error) {
        quendrel::platform::ShowErrorReport(nullptr, QString::fromUtf8(error.what()));
        return 1;
    }
    Form1->show();
    return application.exec();
}
