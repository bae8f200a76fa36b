// What the list benchmarks measure while scrolling a page from top to bottom: each step's
// frame (the posted layouts and row builds, then the paint), in a phone-sized light window.
#pragma once

#include "core/theme/app_theme.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace verdane::bench {

struct ScrollFrames {
    double longestMs = 0;
    double meanMs = 0;
    int frames = 0;
};

inline ScrollFrames scrollToEnd(QAbstractScrollArea& area, int step) {
    ScrollFrames result;
    double total = 0;
    QScrollBar* bar = area.verticalScrollBar();
    bar->setValue(0);
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    while (bar->value() < bar->maximum()) {
        timer.start();
        bar->setValue(bar->value() + step);
        QCoreApplication::processEvents();
        area.viewport()->repaint();
        const double ms = timer.nsecsElapsed() / 1e6;
        result.longestMs = std::max(result.longestMs, ms);
        total += ms;
        ++result.frames;
    }
    result.meanMs = result.frames ? total / result.frames : 0;
    return result;
}

// Several scrolls as one: the longest frame of any, the mean over all.
inline ScrollFrames combinedScrollFrames(const ScrollFrames& a, const ScrollFrames& b) {
    const int frames = a.frames + b.frames;
    return {.longestMs = std::max(a.longestMs, b.longestMs),
            .meanMs = frames ? (a.meanMs * a.frames + b.meanMs * b.frames) / frames : 0,
            .frames = frames};
}

inline void reportScrollFrames(benchmark::State& state, const ScrollFrames& frames) {
    state.counters["max_frame_ms"] = frames.longestMs;
    state.counters["mean_frame_ms"] = frames.meanMs;
    state.counters["frames"] = frames.frames;
}

inline std::unique_ptr<QWidget> scrollBenchWindow(QWidget* content) {
    auto window = std::make_unique<QWidget>();
    AppTheme::apply(window.get(), AppThemeFactory::build(AppThemePreset::classicLight));
    window->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    window->resize(480, 860);
    return window;
}

}  // namespace verdane::bench
