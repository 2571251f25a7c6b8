#pragma once

// Makes the code pages a configuration file may declare known to libxml2 before it parses one.
// On Linux libxml2 converts them through iconv and there is nothing to add; on Windows libxml2
// has no converter of its own for them, and they are added over Windows' conversion functions.
// Safe to call from any thread, any number of times.
void RegisterSystemEncodings();
