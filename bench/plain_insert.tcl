# wish plain_insert.tcl FILE
#
# What a plain Tk program holds for the same rows: inserts one row per line
# of FILE ("path<TAB>count<TAB>size", UTF-8) into a ttk::treeview of three
# columns, draws the window and exits. bench/browse_memory.sh measures it
# beside the program's own Browse.
set texts [open [lindex $argv 0]]
fconfigure $texts -encoding utf-8 -translation lf
ttk::treeview .tree -columns {Folder {File Count} {Total Size}} -show headings
pack .tree -fill both -expand 1
while {[gets $texts line] >= 0} {
    .tree insert {} end -values [split $line \t]
}
close $texts
update
exit
