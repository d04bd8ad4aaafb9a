// Curves and sequences of the game data, from their checked records.
#pragma once

#include <vector>

#include "runtime/data/sequence_layouts.h"

class CSequence;

// Curve i of the chunk becomes curve i of the table (the table is empty).
void ACRV_Load(const std::vector<CurveSource>& curves);
// Sequence i becomes sequence i of the table, a record-less one with its defaults.
void SEQN_Load(const std::vector<SequenceSource>& sequences);
// Fills a new sequence from its record.
void Sequence_LoadRecord(CSequence* sequence, const SequenceSource& source);
