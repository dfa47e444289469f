// The file name a page of a batch is saved under, beside the batch's data
// folder.
#pragma once

#include "primitives/text/text.h"

namespace lumivex::batch {

// Made from the address alone, so that every shard of a list names a page
// alike and the names of all shards differ: the local name of the address as
// a document (its last folder and file name, the query before the extension,
// ending in ".html", within the name limits), or its host when its path names
// no file, then "-" and the first 16 hexadecimal digits of the FNV-1a 64 hash
// of the address ("http://h/news/a.php?id=3" → "newsa_id=3.php-<hash>.html").
Text PageFileName(const Text& address);

}  // namespace lumivex::batch
