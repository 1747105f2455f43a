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

// Result code of a point as the tree keeps it, channel by channel: a channel starts
// passed; a failed point makes it failed unless it already is failed or not determined;
// a point without a permissible value or with an error makes it not determined.
enum TTreeResultCode : uint8_t { TreeFailed = 0, TreePassed = 1, TreeUndetermined = 255 };

struct TResultTree {
    TResultTreeNode Root;
    bool Expanded = false;                  // the widget expands every node
    std::vector<uint8_t> ResultCodes;       // the channel's code after each point shown

    void Clear();
};

// Clears and rebuilds the tree from the process and marks it expanded. It never asks for
// anything: a point whose inputs were never entered shows why under "Причина" and no
// verdict. Sets the process's ArchiveOpened mark when it comes from the archive; the
// channel's budget series are written as by the evaluation.
void BuildResultTree(TResultTree& tree, TCalibrator& process);
