function d = cfs_fit_existing (d, info, file)
  % Checks that the sections of d can be appended to the file described
  % by info: the same channels (name, units, data type, and spacing where
  % d gives one) and the same section variables (description, type). d's
  % channels take the file's spacing and layout details, and its section
  % variables the file's descriptions.
  mismatch = @(varargin) error ('tolvexan:mismatch', ['cannot append to ''%s'': ' varargin{1}], ...
                                file, varargin{2:end});
  if (~ (isstruct (d) && isscalar (d) && isfield (d, 'channels')))
    error ('tolvexan:badStruct', 'cannot append to ''%s'': the data must be a struct with channels', file);
  end
  have = info.channels;
  if (numel (d.channels) ~= numel (have))
    mismatch ('it has %d channels, the data %d', numel (have), numel (d.channels));
  end
  for k = 1:numel (have)
    c = d.channels(k);
    for f = {'name', 'yUnits', 'xUnits'}
      if (~ isfield (c, f{1}) || ~ isequal (c.(f{1}), have(k).(f{1})))
        mismatch ('its channel %d has %s ''%s'', the data''s channel differs', k - 1, f{1}, ...
                  have(k).(f{1}));
      end
    end
    if (~ isfield (c, 'dataType'))
      mismatch ('its channel %d (%s) holds data type %d, the data''s channel none', k - 1, ...
                have(k).name, have(k).dataType);
    end
    type = cfs_type_code (c.dataType, 2:6, sprintf ('the data''s channel %d', k - 1), mismatch);
    if (type ~= have(k).dataType)
      mismatch ('its channel %d (%s) holds data type %d, the data''s channel another', k - 1, ...
                have(k).name, have(k).dataType);
    end
    if (isfield (c, 'spacing') && ~ isempty (c.spacing) && c.spacing ~= have(k).spacing)
      mismatch ('its channel %d (%s) has spacing %d, the data''s %d', k - 1, have(k).name, ...
                have(k).spacing, c.spacing);
    end
  end
  for k = 1:numel (have)
    d.channels(k).spacing = have(k).spacing;
    d.channels(k).dataKind = have(k).dataKind;
    d.channels(k).other = have(k).other;
  end
  want = info.sectionVars;
  given = struct ([]);
  if (isfield (d, 'sectionVars'))
    given = d.sectionVars;
  end
  if (numel (given) ~= numel (want))
    mismatch ('it has %d section variables, the data %d', numel (want), numel (given));
  end
  for v = 1:numel (want)
    if (~ isequal (given(v).description, want(v).description) || ...
        (isfield (given, 'type') && ~ isequal (given(v).type, want(v).type)))
      mismatch ('its section variable %d is ''%s'' of type %d, the data''s differs', v - 1, ...
                want(v).description, want(v).type);
    end
  end
  d.sectionVars = want;
  d.fileVars = struct ([]);
end
