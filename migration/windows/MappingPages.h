#pragma once
// The job's mapping pages (source tables, destination tables, options) for
// the desktop program: installed as the mapping's page maker at start-up.

void registerMappingPages();
