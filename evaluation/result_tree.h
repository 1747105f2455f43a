#pragma once
// The results page of the setup wizard: what a process read from the calibrator's
// archive measured and how each point was judged, as a tree of plain text lines grouped
// by channel and point, with a conclusion for the whole process. The widget only shows it.

#include <QString>
#include <cstdint>
#include <vector>

class TCalibrator;

struct TResultTreeNode {
    QString Text;                           // a heading, or "label: value"
    std::vector<TResultTreeNode> Children;

    TResultTreeNode& Add(const QString& text);
    // The first child whose text starts with `prefix`, or nullptr.
    const TResultTreeNode* Child(const QString& prefix) const;
};

// Result code of a point or a channel as the tree shows it. A channel's code is the
// evaluation's verdict for it, the one its protocol prints: not determined when any point
// is, else failed when any point failed, else passed.
enum TTreeResultCode : uint8_t { TreeFailed = 0, TreePassed = 1, TreeUndetermined = 255 };

struct TResultTree {
    TResultTreeNode Root;
    bool Expanded = false;                  // the widget expands every node
    std::vector<uint8_t> ResultCodes;       // each channel's code, in channel order

    void Clear();
};

// Clears and rebuilds the tree from the process and marks it expanded. It never asks for
// anything: a point whose inputs were never entered shows why under "Причина" and no
// verdict. Each channel ends with its verdict (and reason), and the process's conclusion
// is that of the first channel that did not pass. Of the process it only sets the
// ArchiveOpened mark when the process comes from the archive.
void BuildResultTree(TResultTree& tree, TCalibrator& process);
