@echo off
rem Starts quorvane --serve for a BBS inside DOSBox, so that the BBS's after-call batch
rem file can run QVCALL. Change the folder below (and the drive line, where Quorvane.cfg
rem names drives that DOSBox mounts from other folders), keep this file beside
rem quorvane.exe, and have Windows start it at log-on: a shortcut to it in the Startup
rem folder (Win+R, shell:startup), or a task:
rem   schtasks /Create /SC ONLOGON /TN "Quorvane serve" /TR "C:\QUORVANE\QVSERVE.CMD"
rem Several folders (one a node): name them all, separated by spaces.
set QUORVANE_DRIVE_C=C:\DOSBOX\C
"%~dp0quorvane.exe" --serve C:\DOSBOX\C\BBS >>"%~dp0QVSERVE.LOG" 2>&1
