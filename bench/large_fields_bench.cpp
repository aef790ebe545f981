// The window with megabytes in its fields (a paste gone wrong, a file dropped
// into a field), against the toolkit's floor: a bare QPlainTextEdit of the
// pane's size, font and wrapping that shows the same line. Processor time
// from the click until the pane holds the line, has painted and the event
// loop answers again; the medians of a few rounds and their ratios are
// printed as a table. Runs on whatever Qt platform it is given (`make bench`
// uses offscreen).
//
// Usage: large_fields_bench [rounds]

#include "LargeWindowFieldText.h"
#include "Unit1.h"
#include "platform/ApplicationSetup.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr qsizetype kMiB = qsizetype{1} << 20;
// The window may cost a little more than the bare pane (its own fields hold
// the megabytes too), but not a multiple of it.
constexpr double kTarget = 1.5;

struct ButtonFields {
    const char *button;
    const char *label;
    QStringList fieldsRead;
    const char *oneField; // the field that gets 1 MiB alone
};

const std::vector<ButtonFields> kButtons = {
    {"Button1", "Button1 (queue loop)", {"startip", "endip", "pc", "ip", "down", "up"}, "pc"},
    {"Button3", "Button3 (MAC)", {"lan", "mac"}, "mac"},
    {"Button4", "Button4 (NAT)", {"wip", "tcp", "wport", "nip", "nport"}, "nport"},
};

double CpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Runs the event loop until everything posted so far, paints included, is done.
void Settle() {
    bool answered = false;
    QTimer::singleShot(0, [&answered] { answered = true; });
    if (!QTest::qWaitFor([&answered] { return answered; }, 600000)) {
        std::fprintf(stderr, "the event loop did not answer within ten minutes\n");
        std::exit(1);
    }
}

double Median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

struct Figures {
    double windowMs = 0;
    double bareMs = 0;
    qsizetype lineLength = 0;
};

// One round: a fresh window with `fields` at 1 MiB, the button clicked, then
// the bare pane given the same line after the same line before.
Figures Round(const ButtonFields &button, const QStringList &fields) {
    quendrel::TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "the window never got on screen\n");
        std::exit(1);
    }
    auto *memo = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    for (const QString &field : fields) {
        form.findChild<QLineEdit *>(field)->setText(quendrel::testsupport::LargeWindowFieldText(field, kMiB));
    }
    form.repaint();
    Settle();
    const QString lineBefore = memo->toPlainText();

    Figures figures;
    double started = CpuMs();
    form.findChild<QPushButton *>(QString::fromLatin1(button.button))->click();
    Settle();
    memo->viewport()->repaint();
    figures.windowMs = CpuMs() - started;
    const QString line = memo->toPlainText();
    figures.lineLength = line.size();

    QPlainTextEdit bare;
    bare.setFont(memo->font());
    bare.setFixedSize(memo->size());
    bare.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bare.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bare.show();
    if (!QTest::qWaitForWindowExposed(&bare)) std::exit(1);
    bare.setPlainText(lineBefore);
    bare.viewport()->repaint();
    Settle();
    started = CpuMs();
    bare.setPlainText(line);
    Settle();
    bare.viewport()->repaint();
    figures.bareMs = CpuMs() - started;
    return figures;
}

Figures MedianOf(const ButtonFields &button, const QStringList &fields, int rounds) {
    std::vector<double> window, bare;
    Figures last;
    for (int round = 0; round < rounds; ++round) {
        last = Round(button, fields);
        window.push_back(last.windowMs);
        bare.push_back(last.bareMs);
    }
    return {Median(window), Median(bare), last.lineLength};
}

void PrintRow(const char *label, const char *what, const Figures &figures) {
    const double ratio = figures.windowMs / std::max(figures.bareMs, 1.0);
    std::printf("| %s | %s | %.1f M | %.0f ms | %.0f ms | %.2f× | ≤ %.1f×: %s |\n", label, what,
                static_cast<double>(figures.lineLength) / 1e6, figures.windowMs, figures.bareMs, ratio, kTarget,
                ratio <= kTarget ? "met" : "MISSED");
}

} // namespace

int main(int argc, char *argv[]) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QApplication application(argc, argv);
    quendrel::platform::PrepareApplication(application);

    std::printf("\n## The window with 1 MiB field texts against a bare pane (processor time, median of %d)\n\n",
                rounds);
    std::printf("| button | fields at 1 MiB | line (characters) | window | bare pane, same line | ratio | target |\n");
    std::printf("|---|---|---:|---:|---:|---:|---|\n");
    for (const ButtonFields &button : kButtons) {
        PrintRow(button.label, button.oneField, MedianOf(button, {QString::fromLatin1(button.oneField)}, rounds));
        PrintRow(button.label, "every field it reads", MedianOf(button, button.fieldsRead, rounds));
        std::fflush(stdout);
    }
    return 0;
}
