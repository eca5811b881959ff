# Run by window_script in the freshly built main window. argv: FOLDER, a tree
# with files in one folder only. Browses FOLDER, selects that folder's row,
# prints its path, presses Return on it and prints the two labels; then does
# the same with a double click on the row. Prints "rows: N" when there is
# not one row.
lassign $argv ::chosen_folder
proc tk_chooseDirectory {args} { return $::chosen_folder }
set tree .table_frame.treeview
proc labels {} { return "[.total_file_count_label cget -text] | [.total_size_label cget -text]" }

.browse_button invoke
update
puts "totals: [labels]"
set rows [$tree children {}]
if {[llength $rows] != 1} {
  puts "rows: [llength $rows]"
  return
}
set row [lindex $rows 0]
puts "row: [lindex [$tree item $row -values] 0]"
$tree selection set $row
$tree focus $row
$tree see $row
update
focus -force $tree
event generate $tree <KeyPress-Return> -when tail
update
puts "after Return: [labels]"
# A key puts the totals back before a double click on the row's cell.
event generate $tree <KeyPress-Shift_L> -when tail
update
lassign [$tree bbox $row #0] x y width height
if {$x eq {}} { lassign [$tree bbox $row] x y width height }
# Two clicks in a row at one place make a double click.
foreach _ {1 2} {
  event generate $tree <ButtonPress-1> -x [expr {$x + 5}] -y [expr {$y + 5}] -when tail
  event generate $tree <ButtonRelease-1> -x [expr {$x + 5}] -y [expr {$y + 5}] -when tail
}
update
puts "after double click: [labels]"
