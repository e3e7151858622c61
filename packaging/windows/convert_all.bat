@echo off
rem Converts every .nc file of this folder into the folder abs, with ncabs.
rem A program without a G92 line asks for its start in this window.
if not exist abs mkdir abs
for %%f in (*.nc) do ncabs "%%f" "abs\%%f"
