# Run by window_script in the freshly built main window: prints the display's
# tk scaling, then one "name value" line for each pixel size the window
# scales with the display's dpi. The number columns are at least that wide,
# and wider when their heading texts need it (names ending in "_min").
set tree .table_frame.treeview
update idletasks
puts "scaling [tk scaling]"
puts "row_height [ttk::style configure Treeview -rowheight]"
puts "folder_width [$tree column Folder -width]"
puts "count_width_min [$tree column {File Count} -width]"
puts "size_width_min [$tree column {Total Size} -width]"
puts "title_pady [dict get [pack info .title_label] -pady]"
puts "button_padx [dict get [pack info .browse_button] -padx]"
puts "frame_padx [dict get [pack info .table_frame] -padx]"
