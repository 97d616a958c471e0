// The lean side of the widget benchmarks: a label a frameless window of its
// own, kept at the bottom and clear, showing what one run of a script prints.
#pragma once

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QProcess>
#include <QRect>
#include <QString>

// Shows the label at `frame` and answers the process that fills it, not yet
// started.
inline QProcess* showLeanLabel(const QFont& font, const QPalette& palette, const QRect& frame)
{
    auto* label = new QLabel;
    label->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint |
                          Qt::WindowTransparentForInput);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setFont(font);
    label->setPalette(palette);
    label->setGeometry(frame);
    label->show();
    auto* process = new QProcess(label);
    QObject::connect(process, &QProcess::finished, label,
                     [label, process] { label->setText(QString::fromUtf8(process->readAllStandardOutput())); });
    return process;
}
