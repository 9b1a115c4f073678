function cfs_known_fields (s, what, bad)
  % Refuses, through bad, a field of struct s that cfswrite does not know
  % for `what` ('the data', 'channels', 'sections', 'sections.channels',
  % 'fileVars', 'sectionVars'): a misspelt name (yUnit beside yUnits)
  % would otherwise be ignored and its value lost. The fields known are
  % those that cfsread returns and those that cfswrite's help describes.
  switch (what)
    case 'the data'
      known = {'file', 'comment', 'date', 'time', 'created', 'writer', 'channels', ...
               'fileVars', 'sectionVars', 'sections', 'raw'};
    case 'channels'
      known = {'number', 'name', 'yUnits', 'xUnits', 'dataType', 'className', 'dataKind', ...
               'spacing', 'other'};
    case 'sections'
      known = {'number', 'flags', 'flagNumbers', 'bytes', 'vars', 'channels', 'data', 'time'};
    case 'sections.channels'
      known = {'points', 'yScale', 'yOffset', 'xScale', 'xOffset', 'startOffset'};
    case 'fileVars'
      known = {'description', 'units', 'type', 'size', 'value'};
    otherwise
      known = {'description', 'units', 'type', 'size'};
  end
  % A loop of strcmp: ismember costs far more for a few names.
  names = fieldnames (s);
  for i = 1:numel (names)
    if (~ any (strcmp (names{i}, known)))
      bad ('%s has the field %s, which cfswrite does not know (known: %s)', what, names{i}, ...
           strjoin (known, ', '));
    end
  end
end
