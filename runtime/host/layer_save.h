// The layer records of a saved room: each layer with its backgrounds,
// tilemaps, sprites and legacy tiles. Instance, particle-system and sequence
// elements are not kept: instances carry their layer id in their own record
// and go back onto their layers when the room is restored.
#pragma once

class CLayer;
class CRoom;
class SaveReader;
class SaveWriter;

void Layer_WriteToBuffer(const CLayer* layer, SaveWriter& out);
// Reads one layer into the room, by depth, under its saved id (layers made
// afterwards get higher ids). False when the record is bad; nothing is left
// behind.
bool Layer_ReadSaveRecord(CRoom* room, SaveReader& in);
