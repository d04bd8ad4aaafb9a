// The script side of nine-slice settings: a collected "NineSlice" object
// (object kind 20) whose properties left, top, right, bottom, enabled and
// tilemode read and write the settings it shares with the sprites it is
// attached to. A sprite keeps the object it holds among the permanent roots,
// so the object lives at least as long as it is attached.
#pragma once

#include <memory>

#include "runtime/core/object.h"

class CNineSliceData;

class CNineSliceObject : public QVObjectBase {
public:
    explicit CNineSliceObject(std::shared_ptr<CNineSliceData> data);
    ~CNineSliceObject() override;

    std::shared_ptr<CNineSliceData> m_data;
};

// The object a value holds when it is a nine-slice object, else null.
CNineSliceObject* NineSliceObject_Of(const RValue& value);
