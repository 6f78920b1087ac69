// "sqrun files_probe": the scripts' file access in the running program. It
// saves a table as a value file, loads it back, writes and reads a text,
// lists the folder's files, tries a path that leaves the program's folder
// and prints each answer. Everything it writes lies in "files_probe_out"
// below the program's folder.

local folder = "files_probe_out"
local value = { Name = "probe", Count = 3, List = [1, 2, 3], Nested = { Flag = true, Ratio = 0.5 } }

local saved = ::QFileSystem.SaveTo(folder + "/probe.sav", value)
print("files_probe: saved " + saved + "\n")

local loaded = ::QFileSystem.LoadFrom(folder + "/probe.sav")
if (loaded == null)
    print("files_probe: loaded null\n")
else
{
    local list = ""
    foreach (i, n in loaded.List)
        list += (i > 0 ? "," : "") + n
    print("files_probe: loaded Name=" + loaded.Name + " Count=" + loaded.Count + " List=" + list + " Flag="
          + loaded.Nested.Flag + " Ratio=" + loaded.Nested.Ratio + "\n")
}

::QFileSystem.SaveStringTo(folder + "/note.txt", "a note")
print("files_probe: text \"" + ::QFileSystem.LoadStringFrom(folder + "/note.txt") + "\"\n")

local files = ::QFileList()
files.FindFiles(folder, "*.sav")
local names = ""
for (local i = 0; i < files.GetSize(); ++i)
    names += (i > 0 ? "," : "") + files.GetFileName(i)
print("files_probe: listed " + files.GetSize() + " [" + names + "] outside \"" + files.Get(files.GetSize()) + "\"\n")

// A path that climbs out of the program's folder is refused.
local escaped = ::QFileSystem.SaveTo("../files_probe_escape.sav", value)
local writer = ::QFileWriter("../files_probe_escape.txt")
print("files_probe: parent path saved " + escaped + ", writer invalid " + writer.IsInvalid() + ", exists "
      + ::QFileSystem.Exist("../files_probe_escape.sav") + "\n")

print("files_probe: missing file " + (::QFileSystem.LoadFrom(folder + "/missing.sav") == null ? "null" : "value")
      + "\n")
