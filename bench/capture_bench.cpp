// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// Times the capture on a private Xvfb display: from an xclip copy to the item being
// stored (median of several copies), for text, for a 3840x2160 screenshot-like PNG
// and for a file list naming such a PNG file, and how long brisklet-capture's main thread was busy with each capture.
//   capture_bench <path to brisklet-capture> [--copies=N]
#include "xsession.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cstdio>

using namespace brisklet::test;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Text, boxes and gradients, like a busy desktop screenshot.
QByteArray screenshotPng(int seed)
{
    QImage image(3840, 2160, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 3840, 2160);
    gradient.setColorAt(0, QColor(40, 44, 52));
    gradient.setColorAt(1, QColor(90, 120, 160));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 400; ++i) {
        painter.fillRect(random.bounded(3800), random.bounded(2100), random.bounded(20, 600), random.bounded(10, 300),
                         QColor::fromRgb(random.generate()));
    }
    painter.setPen(Qt::white);
    for (int y = 20; y < 2160; y += 18)
        painter.drawText(10 + random.bounded(50), y,
                         QString("line %1 of a log: value=%2 status=ok").arg(y).arg(random.generate()));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen"); // the bench only draws images; Brisklet runs on xcb
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: capture_bench <brisklet-capture> [--copies=N]\n");
        return 2;
    }
    int copies = 15;
    for (const QString &arg : app.arguments()) {
        if (arg.startsWith("--copies="))
            copies = arg.mid(9).toInt();
    }
    XSession session;
    if (!session.isValid()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    QTemporaryDir data;
    QProcessEnvironment env = session.environment();
    env.insert("BRISKLET_DATA_DIR", data.path());
    QProcess &brisklet = session.start(argv[1], {}, env);
    QByteArray output;
    const auto waitFor = [&](const QByteArray &marker, qsizetype from) -> qsizetype {
        QElapsedTimer timeout;
        timeout.start();
        while (timeout.elapsed() < 20000) {
            const qsizetype at = output.indexOf(marker, from);
            if (at >= 0 && output.indexOf('\n', at) > 0)
                return at;
            brisklet.waitForReadyRead(5);
            output += brisklet.readAllStandardOutput();
        }
        return -1;
    };
    if (waitFor("ready\n", 0) < 0)
        return 1;

    const auto measure = [&](const char *label, const char *target, const std::function<QByteArray(int)> &content) {
        std::vector<double> latencies;
        std::vector<double> busy;
        for (int i = 0; i < copies; ++i) {
            const QByteArray bytes = content(i);
            const qsizetype from = output.size();
            QElapsedTimer timer;
            timer.start();
            session.run("xclip", {"-selection", "clipboard", "-t", target, "-i"}, bytes);
            const qsizetype at = waitFor("captured ", from);
            if (at < 0) {
                std::fprintf(stderr, "%s: copy %d was not captured\n", label, i);
                return;
            }
            latencies.push_back(timer.nsecsElapsed() / 1e6);
            const QList<QByteArray> fields = output.mid(at, output.indexOf('\n', at) - at).split(' ');
            busy.push_back(fields.value(3).toDouble());
            QThread::msleep(50);
        }
        std::printf("%-28s copies=%-3d copy->stored median %8.1f ms   main thread busy median %7.1f ms (max %.1f)\n",
                    label, copies, median(latencies), median(busy), *std::max_element(busy.begin(), busy.end()));
    };
    measure("text", "UTF8_STRING", [](int i) { return QByteArray("benchmark text number ") + QByteArray::number(i); });
    std::vector<QByteArray> images;
    for (int i = 0; i < std::min(copies, 5); ++i)
        images.push_back(screenshotPng(i));
    measure("image 3840x2160 PNG", "image/png", [&](int i) { return images[size_t(i) % images.size()]; });
    QTemporaryDir files;
    std::vector<QByteArray> lists;
    for (size_t i = 0; i < images.size(); ++i) {
        QFile file(files.filePath(QString("screenshot-%1.png").arg(i)));
        file.open(QIODevice::WriteOnly);
        file.write(images[i]);
        lists.push_back(QUrl::fromLocalFile(file.fileName()).toEncoded() + "\r\n");
    }
    measure("file list, 3840x2160 PNG", "text/uri-list", [&](int i) { return lists[size_t(i) % lists.size()]; });
    return 0;
}
