// The catalogue's tables and indexes as a new catalogue creates them. The later columns of
// projects are added by the upgrade steps, for new and old catalogues alike.
#pragma once

#include <QString>
#include <array>
#include <utility>
#include <vector>

namespace tracknook {

inline constexpr std::array TABLE_STATEMENTS = {
    "CREATE TABLE IF NOT EXISTS projects ("
    "path TEXT PRIMARY KEY, name TEXT, daw TEXT, tag TEXT, parent TEXT, bpm TEXT, key_sig TEXT, "
    "year TEXT, mtime REAL, favorite INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS scan_paths (path TEXT PRIMARY KEY, last_scan REAL)",
    "CREATE TABLE IF NOT EXISTS analysis_history ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, project_path TEXT NOT NULL, bpm TEXT NOT NULL, "
    "key_sig TEXT NOT NULL, analyzed_audio TEXT NOT NULL, created_at REAL NOT NULL)",
    "CREATE TABLE IF NOT EXISTS option_labels ("
    "category TEXT NOT NULL, sort_order INTEGER NOT NULL, label TEXT NOT NULL, "
    "PRIMARY KEY (category, label))",
    "CREATE TABLE IF NOT EXISTS app_preferences (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    // The user's values of projects that left, for when they come back; a version that does not
    // know the table opens the file as before.
    "CREATE TABLE IF NOT EXISTS departed_projects ("
    "path TEXT PRIMARY KEY, name TEXT, daw TEXT, departed_at REAL NOT NULL, tag TEXT, bpm TEXT, "
    "key_sig TEXT, favorite INTEGER NOT NULL DEFAULT 0, project_type TEXT, notes TEXT, "
    "analyzed_audio TEXT)",
};

// A column that an upgrade adds when it is missing; existing rows take its default.
struct AddedColumn {
  const char* table;
  const char* column;
  const char* type;
  const char* default_value;
};

// Columns added by the upgrades, in the order the catalogue gained them. Append new ones at the
// end; a step never changes once released.
inline constexpr AddedColumn ADDED_COLUMNS[] = {
    {"projects", "bpm", "TEXT", "'-'"},
    {"projects", "key_sig", "TEXT", "'-'"},
    {"projects", "favorite", "INTEGER", "0"},
    {"projects", "project_type", "TEXT", "'-'"},
    {"projects", "notes", "TEXT", "''"},
    {"projects", "analyzed_audio", "TEXT", "''"},
    {"projects", "detected_bpm", "TEXT", "'-'"},
    // The project file's size as the last sync saw it; -1 until then. With mtime and the name it
    // tells a moved project from a stranger of the same name.
    {"projects", "file_size", "INTEGER", "-1"},
    // What the last analysis was made from (the project file's facts and the audio chosen), so
    // that Analyze Audio passes over a project until one of them changes; empty when unknown.
    {"projects", "analysis_basis", "TEXT", "''"},
    {"departed_projects", "mtime", "REAL", "-1"},
    {"departed_projects", "file_size", "INTEGER", "-1"},
    // Why the last analysis gave "Err", in a few words, for the cell's tooltip.
    {"projects", "analysis_error", "TEXT", "''"},
};

// Created after the upgrade steps have added missing columns: a catalogue of a version without
// "favorite" gains the column before its index is built.
inline constexpr std::array INDEX_STATEMENTS = {
    "CREATE INDEX IF NOT EXISTS analysis_history_project "
    "ON analysis_history(project_path, id DESC)",
    "CREATE INDEX IF NOT EXISTS idx_projects_mtime ON projects(mtime DESC)",
    "CREATE INDEX IF NOT EXISTS idx_projects_tag ON projects(tag)",
    "CREATE INDEX IF NOT EXISTS idx_projects_favorite ON projects(favorite)",
    "CREATE INDEX IF NOT EXISTS departed_projects_name ON departed_projects(name, daw)",
    "CREATE INDEX IF NOT EXISTS departed_projects_time ON departed_projects(departed_at)",
};

// Status words of the oldest versions and what they become, applied in this order.
extern const std::vector<std::pair<QString, QString>> LEGACY_STATUS_MAP;

}  // namespace tracknook
