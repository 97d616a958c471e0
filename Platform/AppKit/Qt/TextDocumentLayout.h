// The layout behind NSLayoutManager: the text storage as a QTextDocument
// (one block per paragraph, one character position per character of the
// storage, attachments as inline images), laid out at the first container's
// width less its padding. Lines are given to the containers in order, each
// taking what fits its height; the last container takes the rest when its
// height is unlimited.
#pragma once

#include "Platform/AppKit/NSLayoutManager.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <memory>
#include <vector>

class NSShadow;

struct NSLayoutManager::Impl {
    struct Line {
        QTextBlock block;
        int lineNumber;
        NSUInteger start, length;   // characters
        QRectF rect;   // in its container (y down), full width
        QRectF used;   // the text's part of it
        size_t container;
    };

    std::unique_ptr<QTextDocument> document;
    std::vector<Line> lines;
    std::vector<NSRange> containerRanges;   // characters per container
    std::vector<QRectF> usedRects;
    const NSShadow* shadow = nullptr;   // the first character's
    bool valid = false;
};
