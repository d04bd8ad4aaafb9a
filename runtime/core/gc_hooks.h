// What the value core needs of the collector: the write barrier and the
// write-target stack. Every store of a collected reference into a collected
// object is followed by GC_WriteBarrier(writer, stored).
#pragma once

class QVObjectBase;

void GC_WriteBarrier(QVObjectBase* writer, QVObjectBase* stored);
// The object into which a value is being copied, so that the copy's write
// barrier knows its writer. It is not a root set.
void GCRoots_Push(QVObjectBase* object);
void GCRoots_Pop();
QVObjectBase* GCRoots_Top();

// True when the object is a function object (a value holding it is a "method").
bool QVObject_IsMethod(const QVObjectBase* object);
