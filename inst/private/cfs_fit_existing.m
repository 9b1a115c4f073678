function [d, interval] = cfs_fit_existing (d, info, file, interval)
  % Checks that the sections of d can be appended to the file described
  % by info: the same channels (name, units, data type, and spacing where
  % d gives one) and the same section variables (description, type). d's
  % channels take the file's spacing and layout details, and its section
  % variables the file's descriptions; a d without channels takes the
  % file's. interval: the sample interval given to cfswrite ([] for none),
  % returned as the one to write with: without one, the x step of each
  % channel in the file's last section, as sections that give no times or
  % steps of their own are of the same recording; a given one must be
  % that step (as the file keeps it, a single), else it is a mismatch.
  mismatch = @(varargin) error ('tolvexan:mismatch', ['cannot append to ''%s'': ' varargin{1}], ...
                                file, varargin{2:end});
  if (~ (isstruct (d) && isscalar (d)))
    error ('tolvexan:badStruct', 'cannot append to ''%s'': the data must be a struct (as cfsread returns) or a cell of sweeps', file);
  end
  have = info.channels;
  if (~ isfield (d, 'channels'))
    d.channels = rmfield (have, {'number', 'className'});
  end
  if (~ (isstruct (d.channels) || isempty (d.channels)))
    error ('tolvexan:badStruct', 'cannot append to ''%s'': channels must be a struct array, not %s', ...
           file, cfs_shown (d.channels));
  end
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
    if (isfield (c, 'spacing') && ~ isempty (c.spacing) ...
        && ~ (isnumeric (c.spacing) && isscalar (c.spacing) && c.spacing == have(k).spacing))
      mismatch ('its channel %d (%s) has spacing %d, the data''s %s', k - 1, have(k).name, ...
                have(k).spacing, cfs_shown (c.spacing));
    end
  end
  for k = 1:numel (have)
    d.channels(k).spacing = have(k).spacing;
    d.channels(k).dataKind = have(k).dataKind;
    d.channels(k).other = have(k).other;
  end
  want = info.sectionVars;
  given = struct ([]);
  if (isfield (d, 'sectionVars') && ~ (isempty (d.sectionVars) && ~ isstruct (d.sectionVars)))
    given = d.sectionVars;
    if (~ isstruct (given))
      error ('tolvexan:badStruct', 'cannot append to ''%s'': sectionVars must be a struct array, not %s', ...
             file, cfs_shown (given));
    end
  end
  if (numel (given) ~= numel (want))
    mismatch ('it has %d section variables, the data %d', numel (want), numel (given));
  end
  for v = 1:numel (want)
    if (~ isfield (given, 'description') || ~ isequal (given(v).description, want(v).description) || ...
        (isfield (given, 'type') && ~ isequal (given(v).type, want(v).type)))
      mismatch ('its section variable %d is ''%s'' of type %d, the data''s differs', v - 1, ...
                want(v).description, want(v).type);
    end
  end
  d.sectionVars = want;
  d.fileVars = struct ([]);
  if (~ isempty (info.sections))
    steps = [info.sections(end).channels.xScale];
    if (isnumeric (interval) && isempty (interval))
      interval = steps;
    elseif (isnumeric (interval) && isreal (interval) && any (numel (interval) == [1 numel(steps)]) ...
            && ~ issparse (interval))
      given = double (single (interval)) .* ones (size (steps));
      k = find (given ~= steps, 1);
      if (~ isempty (k))
        mismatch ('its channel %d (%s) has the sample interval %.9g, the interval given is %.9g', ...
                  k - 1, have(k).name, steps(k), given(k));
      end
    end
  end
end
