# What both hosts must print for the English file, and German through the
# profile view (no line break there).
set(QXRES_HOST_OUTPUT "SetResourceFolderPath=0
SetResourceInfo=0
GetResource=0
BTN_CANCEL=Cancel\\n
GetResource(missing)=16000
GetResourceEX=0
BTN_CANCEL(DEU)=Abbrechen
")
