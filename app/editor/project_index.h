// The saved projects' index, "Progetti salvati/Progetti salvati.ini": one
// section per project, "1" to `files` without gaps, each with "titolo" and
// "data"; a project's text is "Progetti salvati/" + its title + ".txt". The
// open-project screen (`load_ctrl`) keeps the list the dialog's delete and
// rename answers rewrite.
#pragma once

#include <string>
#include <vector>

class CInstance;

std::string Prj_IndexPath(CInstance* self);
std::string Prj_FilePath(CInstance* self, const std::string& title);

// The titles of sections 1 to `files` of the index, "?" for a missing one.
std::vector<std::string> Prj_Titles(CInstance* self);

// `files`, `ds` and `progetto` of a `load_ctrl`: the project numbers, the
// newest "data" first.
void Prj_RebuildList(CInstance* list);
