// The room and instance records of a saved game: a live room with its size,
// backgrounds, views, legacy tiles and both its instance lists, each instance
// with its built-in state and its own variables.
//
// Each layer of the room follows its legacy tiles (layer_save.h).
#pragma once

class CInstance;
class CRoom;
class SaveReader;
class SaveWriter;

void Instance_WriteToBuffer(CInstance* instance, SaveWriter& out);
// A new instance made from the record: a collector root on no list, in no
// table and in none of its object's lists. Null, nothing left behind, when
// the record is cut short.
CInstance* Instance_ReadFromBuffer(SaveReader& in);

void Room_WriteToBuffer(CRoom* room, SaveWriter& out);
// Fills a new room from its record; its instances are on the room's lists but
// unregistered (Room_RegisterInstances makes them known). False when the
// record is bad; the instances read so far are on the room, for its deletion.
bool Room_ReadFromBuffer(CRoom* room, SaveReader& in);
