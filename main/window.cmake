# maptags_window (TForm1, DeviceTreeModel) is defined here.
