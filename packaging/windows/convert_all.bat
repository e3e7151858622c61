@echo off
rem Converts every .nc file of the folder this is started in into the folder
rem abs, with the ncabs.exe that stands beside this file. A program without a
rem G92 line asks for its start in this window. Ends with status 1 and the
rem list of the programs that failed, if any did.
setlocal EnableDelayedExpansion
set "tool=%~dp0ncabs.exe"
if not exist "%tool%" (
    echo ncabs.exe is not beside %~nx0. Leave %~nx0 in the ncabs folder and start it from
    echo the folder of your programs, for example: "C:\ncabs\%~nx0"
    exit /b 1
)
set count=0
set failed=
if not exist abs mkdir abs
for %%f in (*.nc) do (
    echo.
    echo === %%f
    "%tool%" "%%f" "abs\%%f"
    if !errorlevel! neq 0 (
        set /a count+=1
        set "failed=!failed! %%f"
    )
)
echo.
if !count! gtr 0 (
    echo !count! program^(s^) failed:!failed!
    exit /b 1
)
echo All programs converted into abs.
exit /b 0
