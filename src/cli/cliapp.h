#pragma once
// The command-line front end's commands live here.
